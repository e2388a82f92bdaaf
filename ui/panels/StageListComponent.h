#pragma once

#include "app/KorvController.h"
#include "ui/toolkit/FoldableComponent.h"
#include "ui/toolkit/SelectableFoldableComponent.h"

#include <vector>

class ShowingWatcher;

// The side bar's "Stage" panel: one foldable row per output screen with a row
// per slice underneath, from which slices are selected (plain, Ctrl, Shift
// range), locked and hidden and screens folded. It rebuilds from the model on
// modelChanged and refreshes the slice rows' toggles on selectionChanged.
//
// A show can have thousands of slices, and the panel is on screen only while
// its tab is open. While it is not showing, those callbacks only note that
// the list is out of date, and it catches up once when it shows. A rebuild
// makes every screen row but the slice rows only of the blocks of slices in
// view; the others stand as empty blocks of their height until they scroll
// or unfold into view. Everything that acts on slices in list order (ranges,
// lock and eye on the selection) goes by the listed slices, built or not.
class StageListComponent : public FoldableComponent,
                           public KorvController::Listener
{
public:
    StageListComponent();
    ~StageListComponent() override;

    void paint (juce::Graphics& g) override;
    void selectionChanged() override;
    void modelChanged() override;

    // The slice rows built so far, in list order (screens in order, each
    // screen's slices in order).
    const juce::Array<SliceButtonComponent*>& getSliceRows() const noexcept   { return sliceRows; }

    static constexpr int width = 240, sliceRowHeight = 30;

    // The most slice rows built at once, when any of them comes into view.
    static constexpr int rowsPerBlock = 32;

private:
    enum class Staleness { none, states, rows };

    // A run of one screen's slice rows, as high as they are whether they are
    // built yet or not, so building them moves nothing else in the list.
    class RowBlock;

    struct ListedSlice
    {
        juce::int64 id;
        juce::String name;
    };

    struct ListedScreen
    {
        juce::int64 id;
        juce::String name;
        int numSlices;
        juce::Component::SafePointer<SelectableFoldableComponent> row;
    };

    // Whether the rows stand for the model's screens and slices as they are
    // (ids, names, order): a reload that changed none of them (most undos)
    // keeps the rows and only shows their states again.
    bool listsTheModel() const;
    void showScreenStates();

    void catchUp();
    void rebuild();
    void addScreenRow (juce::Component& content, const StageScreen& screen);
    void contentViewChanged() override;
    void buildRowsInView();
    void buildRows (RowBlock& block);
    SliceButtonComponent* makeSliceRow (int listIndex);
    void collectSliceRows();
    void showStates (SliceButtonComponent& row) const;

    using RowPointer = juce::Component::SafePointer<SliceButtonComponent>;

    // The row callbacks: each is given the slice its row stands for, by id
    // and by place in the list, and touches the row again only while it
    // still exists.
    void selectSlice (RowPointer row, juce::int64 sliceId, int listIndex);
    void lockSlices (RowPointer row, juce::int64 sliceId);
    void hideSlices (RowPointer row, juce::int64 sliceId);
    void foldScreen (juce::Component::SafePointer<SelectableFoldableComponent> screenRow, juce::int64 screenId);

    // The clicked slice and, while more than one item is selected, every
    // listed slice that is selected.
    juce::Array<juce::int64> idsActedOn (juce::int64 sliceId) const;

    std::vector<ListedSlice> listedSlices;
    std::vector<ListedScreen> listedScreens;
    juce::Array<RowBlock*> blocks;
    juce::Array<SliceButtonComponent*> sliceRows;
    Staleness staleness = Staleness::rows;
    bool replacingContent = false;
    std::unique_ptr<ShowingWatcher> showingWatcher;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StageListComponent)
};
