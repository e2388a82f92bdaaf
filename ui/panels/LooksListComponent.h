#pragma once

#include "app/KorvController.h"
#include "ui/panels/AddItemsComponent.h"
#include "ui/panels/CoverageListComponent.h"
#include "ui/toolkit/FoldableComponent.h"
#include "ui/toolkit/ListComponent.h"
#include "ui/toolkit/SelectableFoldableComponent.h"

class ShowingWatcher;

// The side bar's "Looks" panel: one foldable row per Look holding a row per
// focal, each focal row holding a toggle per covered slice, and a last row
// with "+ Look" and "+ Focal". Looks are made current, removed, folded,
// reordered and copied by dragging, and in advanced mode scaled to a screen;
// focals are selected, locked, hidden, folded, removed, moved between Looks
// and copied by dragging. A 10-pixel accent bar shows where a drag would drop.
//
// Every row callback gets the id of what its row stands for, never a model
// pointer, and touches its row again only while it still exists: most of
// them end in a rebuild that deletes the row.
//
// A show's Looks make thousands of rows. While the list is not showing it
// builds nothing and only notes that its rows are out of date. When it
// catches up it keeps the rows that can still show what the model holds: a
// Look row while its Look exists (its name, fold and highlight are updated in
// place), a Look's focal rows while it keeps its focals in order (their
// names, states and coverage likewise), a coverage list while its focal
// covers the same slices. The coverage
// toggles, most of all rows, are made only once they come into view.
class LooksListComponent : public FoldableComponent,
                           public KorvController::Listener
{
public:
    LooksListComponent();
    ~LooksListComponent() override;

    void paint (juce::Graphics& g) override;

    void selectionChanged() override;
    void currentLookChanged() override;
    void focalsChanged (Look* look, bool refreshOutlines) override;
    void focalPropertiesChanged (FocalSlice* focal) override;
    void focalRemoved (FocalSlice* focal) override;
    void modelChanged() override;
    void lookRenamed (Look* look) override;

    // The right-click menu of a Look row in advanced mode: one item per screen,
    // the one the current Look is scaled to ticked.
    void showScalerMenu();
    juce::PopupMenu buildScalerMenu (juce::int64 lookId);

    // Scales the Look to the screen, which deletes its focals: they also leave
    // the selection.
    void assignScaler (juce::int64 lookId, juce::int64 screenId);

    const juce::Array<SelectableFoldableComponent*>& getLookRows() const noexcept    { return lookRows; }
    const juce::Array<SelectableFoldableComponent*>& getFocalRows() const noexcept   { return focalRows; }
    juce::TextButton* getDropIndicator() const noexcept                              { return dropIndicator.get(); }
    AddItemsComponent* getAddItems() const noexcept                                  { return addItems; }
    int getDropLookIndex() const noexcept                                            { return dropLookIndex; }
    int getDropIndex() const noexcept                                                { return dropIndex; }

    static constexpr int width = 300, lookHeaderHeight = 50, focalHeaderHeight = 40;
    static constexpr int coverageIndent = CoverageListComponent::indent, coverageRowHeight = CoverageListComponent::rowHeight;
    static constexpr int indicatorWidth = 240, indicatorHeight = 10;

protected:
    // Shows the menu beside the mouse without waiting for it.
    virtual void showMenu (juce::PopupMenu menu);

private:
    using RowPointer = juce::Component::SafePointer<SelectableFoldableComponent>;

    // False (and the rows marked out of date) while the rows cannot be
    // kept up to date, because the list is not showing or already behind.
    bool rowsAreCurrent();
    void catchUp();
    void rebuild();

    // The Look rows in Look order, each kept or made, in the content.
    void showLooks (ListComponent& content);
    void replaceAddItems (ListComponent& content);
    void deleteLookRow (SelectableFoldableComponent& row);

    SelectableFoldableComponent* makeLookRow (const Look& look);
    void wireLookRow (SelectableFoldableComponent& row, juce::int64 lookId);
    void showLookFolds();
    void showLookName (SelectableFoldableComponent& row, const Look& look);

    // Keeps the Look's focal rows when they stand for its focals in order,
    // updating each, and builds them anew otherwise. Names the made coverage
    // toggles again when given the slices' names.
    void showFocalsOf (SelectableFoldableComponent& lookRow, const Look& look,
                       const CoverageListComponent::NameOf* sliceNames);
    bool listsFocals (juce::Component& list, const Look& look) const;
    void showFocal (SelectableFoldableComponent& row, const FocalSlice& focal,
                    const CoverageListComponent::NameOf* sliceNames);

    ListComponent* buildFocalRows (const Look& look);
    CoverageListComponent* buildCoverageList (const FocalSlice& focal);
    void wireFocalRow (SelectableFoldableComponent& row, juce::int64 focalId);
    void showFocalStates (SelectableFoldableComponent& row) const;
    void putFocalRowsInDisplayOrder();

    // Makes the coverage toggles that lie in view and are not made yet.
    void contentViewChanged() override;
    void makeCoverageInView();

    // Look row callbacks.
    void removeLookRow (juce::int64 lookId);
    void foldLook (RowPointer row, juce::int64 lookId);
    void dragLook (RowPointer row, const juce::MouseEvent& e);
    void dropLook (RowPointer row, juce::int64 lookId);
    void dropAndMoveLook (RowPointer row, juce::int64 lookId);

    // Focal row callbacks.
    void selectFocal (RowPointer row, juce::int64 focalId);
    void lockFocals (RowPointer row, juce::int64 focalId);
    void hideFocals (RowPointer row, juce::int64 focalId);
    void foldFocals (RowPointer row, juce::int64 focalId);
    void removeFocals (juce::int64 focalId);
    void dragFocal (RowPointer row, juce::int64 focalId, const juce::MouseEvent& e);
    void dropFocals (juce::int64 focalId);
    void changeCoverage (juce::int64 focalId, juce::int64 sliceId, bool used);

    // The clicked focal and, while more than one item is selected, every
    // listed focal that is selected.
    juce::Array<juce::int64> focalIdsActedOn (juce::int64 focalId) const;

    // The focal, then every selected focal of every Look in order, each once.
    juce::Array<FocalSlice*> focalsWithSelection (juce::int64 focalId) const;

    FocalSlice* findFocal (juce::int64 focalId) const;
    Look* lookOfRow (int rowIndex) const;
    SelectableFoldableComponent* findLookRow (juce::int64 lookId) const;
    static juce::Array<juce::Component*> rowsOf (juce::Component* list, const juce::Component* indicator);

    // A component's bounds in this panel's coordinates, scrolling included.
    juce::Rectangle<int> boundsInPanel (const juce::Component& component) const;

    void placeDropIndicator (juce::Component& list, juce::Component* nextRow);
    void deleteDropIndicator();

    // A list about to be deleted deletes its children: the indicator must not
    // be among them, as this panel owns it.
    void releaseDropIndicatorFrom (juce::Component& goingAway);

    juce::Array<SelectableFoldableComponent*> lookRows;
    juce::Array<SelectableFoldableComponent*> focalRows;
    std::unique_ptr<juce::TextButton> dropIndicator;
    AddItemsComponent* addItems = nullptr;
    int dropLookIndex = -1;
    int dropIndex = -1;
    juce::Point<int> dragPosition;

    bool rowsStale = true;

    // Set while rows are placed: what is in view is known only at the end.
    bool placingRows = false;

    // Counts the rebuilds, so a drop knows whether it changed the Looks.
    int rebuilds = 0;
    bool droppedLooks = false;
    std::unique_ptr<ShowingWatcher> showingWatcher;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LooksListComponent)
};
