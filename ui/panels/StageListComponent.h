#pragma once

#include "app/KorvController.h"
#include "ui/toolkit/FoldableComponent.h"
#include "ui/toolkit/SelectableFoldableComponent.h"

// The side bar's "Stage" panel: one foldable row per output screen with a row
// per slice underneath, from which slices are selected (plain, Ctrl, Shift
// range), locked and hidden and screens folded. It rebuilds from the model on
// modelChanged and refreshes the slice rows' toggles on selectionChanged.
class StageListComponent : public FoldableComponent,
                           public KorvController::Listener
{
public:
    StageListComponent();
    ~StageListComponent() override = default;

    void paint (juce::Graphics& g) override;
    void selectionChanged() override;
    void modelChanged() override;

    // Every slice row, in list order (screens in order, each screen's slices in order).
    const juce::Array<SliceButtonComponent*>& getSliceRows() const noexcept   { return sliceRows; }

    static constexpr int width = 240, sliceRowHeight = 30;

private:
    using RowPointer = juce::Component::SafePointer<SliceButtonComponent>;

    void rebuild();
    void addScreenRow (juce::Component& content, const StageScreen& screen);
    SliceButtonComponent* addSliceRow (juce::Component& sliceList, const ArenaSlice& slice);
    void showStates (SliceButtonComponent& row) const;

    // The row callbacks: each is given the id its row stands for, and touches
    // the row again only while it still exists.
    void selectSlice (RowPointer row, juce::int64 sliceId);
    void lockSlices (RowPointer row, juce::int64 sliceId);
    void hideSlices (RowPointer row, juce::int64 sliceId);
    void foldScreen (juce::Component::SafePointer<SelectableFoldableComponent> screenRow, juce::int64 screenId);

    // The clicked slice and, while more than one item is selected, every
    // listed slice that is selected.
    juce::Array<juce::int64> idsActedOn (juce::int64 sliceId) const;

    juce::Array<SliceButtonComponent*> sliceRows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StageListComponent)
};
