/*
 * Lists the controller's screens as foldable rows, with each screen's slices as rows that are
 * created only once they come into view. A screen's slices are split into RowBlocks that take
 * their full height at once but get their rows from buildRowsInView. Model and selection changes
 * only mark staleness, and catchUp acts on it while the list is showing. It either rebuilds
 * everything, when listsTheModel finds the listing out of date, or refreshes fold and row states
 * in place. listedScreens and listedSlices record what was listed, in list order, for clicks and
 * that comparison.
 */
#include "ui/panels/StageListComponent.h"

#include "app/ItemId.h"
#include "app/Palette.h"
#include "ui/toolkit/ListComponent.h"
#include "ui/toolkit/ShowingWatcher.h"

#include <utility>

class StageListComponent::RowBlock final : public juce::Component
{
public:
    // Stands in for count slice rows starting at flat index first in listedSlices. It takes their
    // height at once, so the list and its scrolling are right before any row exists.
    RowBlock (SelectableFoldableComponent& owningScreenRow, int firstListIndex, int numRows)
        : screenRow (owningScreenRow), first (firstListIndex), count (numRows)
    {
        setSize (0, count * sliceRowHeight);
    }

    // The block owns the rows that buildRows adds to it.
    ~RowBlock() override   { deleteAllChildren(); }

    void resized() override
    {
        for (int i = 0; i < getNumChildComponents(); ++i)
            getChildComponent (i)->setBounds (0, i * sliceRowHeight, getWidth(), sliceRowHeight);
    }

    // The screen row it lies in, which outlives it.
    SelectableFoldableComponent& screenRow;
    const int first, count;
    bool built = false;
};

StageListComponent::StageListComponent()
{
    setName ("Stage");
    setHeaderHeight (0);
    setWidth (width);
    // The watcher's callback runs catchUp, which does nothing while the list is not showing.
    showingWatcher = std::make_unique<ShowingWatcher> (*this, [this] { catchUp(); });
}

StageListComponent::~StageListComponent() = default;

void StageListComponent::paint (juce::Graphics& g)
{
    g.setColour (Palette::surfaces.size() > 1 ? Palette::surfaces[1] : juce::Colours::transparentBlack);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 5.0f);
}

void StageListComponent::modelChanged()
{
    staleness = Staleness::rows;
    catchUp();
}

void StageListComponent::selectionChanged()
{
    // jmax keeps any pending level that ranks above states.
    staleness = juce::jmax (staleness, Staleness::states);
    catchUp();
}

void StageListComponent::catchUp()
{
    if (! isShowing())
        return;

    // Cleared first: a rebuild may be asked for again from inside this one.
    const auto stale = std::exchange (staleness, Staleness::none);

    if (stale == Staleness::rows && ! listsTheModel())
    {
        rebuild();
        return;
    }

    // The listing still matches the model, so only fold states and row states are refreshed and no
    // rows are remade.
    if (stale == Staleness::rows)
        showScreenStates();

    // sliceRows holds built rows only; rows built later get their states in makeSliceRow.
    if (stale != Staleness::none)
        for (auto* row : sliceRows)
            showStates (*row);

    // What came into view while the list was away.
    buildRowsInView();
}

bool StageListComponent::listsTheModel() const
{
    if (controller == nullptr || getContent() == nullptr)
        return false;

    auto screens = controller->getScreens();

    // Counts are checked before the slices, so listIndex never runs past listedSlices: both were
    // filled from the same per-screen counts.
    if ((size_t) screens.size() != listedScreens.size())
        return false;

    size_t listIndex = 0;

    for (int i = 0; i < screens.size(); ++i)
    {
        auto* screen = screens.getUnchecked (i);
        const auto& listed = listedScreens[(size_t) i];

        if (listed.row == nullptr || listed.id != screen->getId() || listed.name != screen->getName()
             || listed.numSlices != screen->slices.size())
            return false;

        for (auto* slice : screen->slices)
        {
            const auto& listedSlice = listedSlices[listIndex++];

            if (listedSlice.id != slice->getUid() || listedSlice.name != slice->getName())
                return false;
        }
    }

    return true;
}

void StageListComponent::showScreenStates()
{
    // controller is set here, since catchUp calls this only after listsTheModel found it set. Only
    // fold states that differ are applied.
    for (auto& screen : listedScreens)
        if (screen.row != nullptr && screen.row->isFolded() != controller->isFolded (screen.id))
            screen.row->setFolded (controller->isFolded (screen.id));
}

void StageListComponent::showStates (SliceButtonComponent& row) const
{
    if (controller == nullptr)
        return;

    // The row's component ID holds its slice id as text, set in makeSliceRow.
    const auto id = itemIdFromText (row.getComponentID());
    row.setSelected (controller->isSelected (id));
    row.setLocked (controller->isLocked (id));
    row.setShown (! controller->isHidden (id));
}

void StageListComponent::rebuild()
{
    // The rows go with the old content, so the lists of them are emptied first.
    sliceRows.clear();
    blocks.clear();
    listedSlices.clear();
    listedScreens.clear();

    // Built before it is shown: every row added to a list on screen would
    // lay out and repaint the lists above it again.
    auto content = std::make_unique<ListComponent>();
    content->setSize (getWidth(), 0);

    if (controller != nullptr)
        for (auto* screen : controller->getScreens())
            addScreenRow (*content, *screen);

    {
        // The rows in view are known only once the scroll position is back.
        const juce::ScopedValueSetter<bool> replacing (replacingContent, true);
        // buildRowsInView returns early while the flag is set, so nothing is built from the view
        // until the call below.
        setContent (content.release());
    }

    buildRowsInView();
}

void StageListComponent::addScreenRow (juce::Component& content, const StageScreen& screen)
{
    auto* screenRow = new SelectableFoldableComponent (screen.getName());
    auto& header = screenRow->getHeader();
    header.hideLockButton();
    header.hideVisibilityButton();
    // A screen header has neither lock nor visibility icons and is not selected by a click.
    header.disableSelection();

    const auto screenId = screen.getId();
    screenRow->setFolded (controller->isFolded (screenId));
    content.addAndMakeVisible (screenRow);

    auto* sliceList = new ListComponent();
    screenRow->setContent (sliceList);

    header.onFoldClicked = [this, row = juce::Component::SafePointer<SelectableFoldableComponent> (screenRow), screenId]
    {
        foldScreen (row, screenId);
    };

    const auto numSlices = screen.slices.size();
    listedScreens.push_back ({ screenId, screen.getName(), numSlices, screenRow });

    for (int first = 0; first < numSlices; first += rowsPerBlock)
    {
        // With a block size of 20, 45 slices make blocks of 20, 20 and 5 rows. Their first indexes
        // are the screen's start in listedSlices plus 0, 20 and 40.
        const auto numRows = juce::jmin (rowsPerBlock, numSlices - first);
        auto* block = new RowBlock (*screenRow, (int) listedSlices.size(), numRows);

        for (int i = first; i < first + numRows; ++i)
            listedSlices.push_back ({ screen.slices[i]->getUid(), screen.slices[i]->getName() });

        sliceList->addAndMakeVisible (block);
        blocks.add (block);
    }
}

void StageListComponent::contentViewChanged()
{
    buildRowsInView();
}

void StageListComponent::buildRowsInView()
{
    auto* content = getContent();

    if (content == nullptr || replacingContent || ! isShowing())
        return;

    const auto view = getContentViewArea();
    auto builtAny = false;

    for (auto* block : blocks)
    {
        // A folded screen's slices lie where the screens after it are.
        if (block->built || block->screenRow.isFolded())
            continue;

        // The block's bounds, in content coordinates, are tested against the visible area.
        if (content->getLocalArea (block, block->getLocalBounds()).intersects (view))
        {
            buildRows (*block);
            builtAny = true;
        }
    }

    if (builtAny)
        collectSliceRows();
}

void StageListComponent::buildRows (RowBlock& block)
{
    // Marked first, so the block is never built twice.
    block.built = true;

    for (int i = 0; i < block.count; ++i)
    {
        auto* row = makeSliceRow (block.first + i);
        row->setBounds (0, i * sliceRowHeight, block.getWidth(), sliceRowHeight);
        block.addAndMakeVisible (row);
    }
}

SliceButtonComponent* StageListComponent::makeSliceRow (int listIndex)
{
    const auto& slice = listedSlices[(size_t) listIndex];
    auto* row = new SliceButtonComponent (slice.name);
    row->setFoldButtonVisible (false);

    const auto sliceId = slice.id;
    row->setComponentID (itemIdToText (sliceId));
    // States are set here because collectSliceRows, which lets later refreshes reach the row, runs
    // only after the build.
    showStates (*row);

    // Each callback may lead to a rebuild that deletes the row: the handlers
    // get the id and the place by value and the row only as a pointer that
    // notices.
    const RowPointer pointer (row);
    row->onClicked = [this, pointer, sliceId, listIndex]  { selectSlice (pointer, sliceId, listIndex); };
    row->onLockClicked = [this, pointer, sliceId]         { lockSlices (pointer, sliceId); };
    row->onVisibilityClicked = [this, pointer, sliceId]   { hideSlices (pointer, sliceId); };
    return row;
}

void StageListComponent::collectSliceRows()
{
    // Gathered anew from all blocks; unbuilt blocks have no children and add nothing.
    sliceRows.clearQuick();

    for (auto* block : blocks)
        for (auto* row : block->getChildren())
            sliceRows.add (static_cast<SliceButtonComponent*> (row));
}

void StageListComponent::selectSlice (RowPointer row, juce::int64 sliceId, int listIndex)
{
    if (controller == nullptr || row == nullptr)
        return;

    auto* korv = controller;
    const auto mods = juce::ModifierKeys::currentModifiers;
    bool changed = false;

    // Shift extends from the primary selected slice's listed place to the clicked one: a primary
    // at 3 and a click at 7 give the ids at 3 to 7. A primary that is not listed leaves the anchor
    // at the click, so only the clicked slice is in the range.
    if (mods.isShiftDown() && ! korv->getSelectedIds().isEmpty())
    {
        const auto primary = korv->getPrimarySelectedId();
        auto anchor = listIndex;

        for (int i = 0; i < (int) listedSlices.size(); ++i)
        {
            if (listedSlices[(size_t) i].id == primary)
            {
                anchor = i;
                break;
            }
        }

        // Every listed slice in between, also those of folded screens and
        // those whose rows are not built.
        juce::Array<juce::int64> range;

        for (int i = juce::jmin (listIndex, anchor); i <= juce::jmax (listIndex, anchor); ++i)
            if (juce::isPositiveAndBelow (i, (int) listedSlices.size()))
                range.add (listedSlices[(size_t) i].id);

        changed = korv->setSelection (range, true, true);
    }
    else
    {
        // row->isSelected() already holds the state the click flipped it to in nameReleased.
        changed = korv->setSelection (juce::Array<juce::int64> { sliceId }, row->isSelected(), ! mods.isCtrlDown());
    }

    // commit may rebuild the list and delete the row, which is why the row pointer is checked
    // again below.
    if (changed)
        korv->commit();

    // A click that changed nothing is not broadcast: the row, which flipped
    // itself, shows the model's state again.
    if (row != nullptr)
        row->setSelected (korv->isSelected (sliceId));
}

juce::Array<juce::int64> StageListComponent::idsActedOn (juce::int64 sliceId) const
{
    // The clicked slice comes first. With more than one selected, every listed selected slice
    // joins it, so selected slices that are not listed are left out.
    juce::Array<juce::int64> ids { sliceId };

    if (controller != nullptr && controller->getSelectedIds().size() > 1)
        for (const auto& slice : listedSlices)
            if (controller->isSelected (slice.id))
                ids.add (slice.id);

    return ids;
}

void StageListComponent::lockSlices (RowPointer row, juce::int64 sliceId)
{
    // The icon has already flipped, so its state is the one to apply.
    if (controller != nullptr && row != nullptr)
        controller->setLocked (idsActedOn (sliceId), row->isLocked());
}

void StageListComponent::hideSlices (RowPointer row, juce::int64 sliceId)
{
    if (controller != nullptr && row != nullptr)
        controller->setHidden (idsActedOn (sliceId), ! row->isShown());
}

void StageListComponent::foldScreen (juce::Component::SafePointer<SelectableFoldableComponent> screenRow,
                                     juce::int64 screenId)
{
    if (controller == nullptr || screenRow == nullptr)
        return;

    // The header's fold icon has already flipped, so its state is the new fold.
    const auto fold = screenRow->getHeader().isFolded();
    // Setting the controller may rebuild the list, so the row is checked again before it is
    // folded.
    controller->setFolded (juce::Array<juce::int64> { screenId }, fold);

    // An unfolded screen's rows that come into view are built as the list
    // takes its new height.
    if (screenRow != nullptr)
        screenRow->setFolded (fold);
}
