#include "ui/panels/StageListComponent.h"

#include "app/ItemId.h"
#include "app/Palette.h"
#include "ui/toolkit/ListComponent.h"

StageListComponent::StageListComponent()
{
    setName ("Stage");
    setHeaderHeight (0);
    setWidth (width);
}

void StageListComponent::paint (juce::Graphics& g)
{
    g.setColour (Palette::surfaces.size() > 1 ? Palette::surfaces[1] : juce::Colours::transparentBlack);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 5.0f);
}

void StageListComponent::modelChanged()
{
    sliceRows.clear();
    rebuild();
}

void StageListComponent::selectionChanged()
{
    for (auto* row : sliceRows)
        showStates (*row);
}

void StageListComponent::showStates (SliceButtonComponent& row) const
{
    if (controller == nullptr)
        return;

    const auto id = itemIdFromText (row.getComponentID());
    row.setSelected (controller->isSelected (id));
    row.setLocked (controller->isLocked (id));
    row.setShown (! controller->isHidden (id));
}

void StageListComponent::rebuild()
{
    // The rows go with the old content, so the list of them is emptied first.
    sliceRows.clear();
    auto* content = new ListComponent();
    setContent (content);

    if (controller == nullptr)
        return;

    for (auto* screen : controller->getScreens())
        addScreenRow (*content, *screen);
}

void StageListComponent::addScreenRow (juce::Component& content, const StageScreen& screen)
{
    auto* screenRow = new SelectableFoldableComponent (screen.getName());
    auto& header = screenRow->getHeader();
    header.hideLockButton();
    header.hideVisibilityButton();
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

    for (auto* slice : screen.slices)
        sliceRows.add (addSliceRow (*sliceList, *slice));
}

SliceButtonComponent* StageListComponent::addSliceRow (juce::Component& sliceList, const ArenaSlice& slice)
{
    auto* row = new SliceButtonComponent (slice.getName());
    row->setFoldButtonVisible (false);

    const auto sliceId = slice.getUid();
    row->setComponentID (itemIdToText (sliceId));
    showStates (*row);

    // Each callback may lead to a rebuild that deletes the row: the handlers
    // get the id by value and the row only as a pointer that notices.
    const RowPointer pointer (row);
    row->onClicked = [this, pointer, sliceId]            { selectSlice (pointer, sliceId); };
    row->onLockClicked = [this, pointer, sliceId]        { lockSlices (pointer, sliceId); };
    row->onVisibilityClicked = [this, pointer, sliceId]  { hideSlices (pointer, sliceId); };

    row->setSize (width, sliceRowHeight);
    sliceList.addAndMakeVisible (row);
    return row;
}

void StageListComponent::selectSlice (RowPointer row, juce::int64 sliceId)
{
    if (controller == nullptr || row == nullptr)
        return;

    auto* korv = controller;
    const auto mods = juce::ModifierKeys::currentModifiers;
    bool changed = false;

    if (mods.isShiftDown() && ! korv->getSelectedIds().isEmpty())
    {
        const auto clicked = sliceRows.indexOf (row.getComponent());
        const auto primaryText = itemIdToText (korv->getPrimarySelectedId());
        auto anchor = clicked;

        for (int i = 0; i < sliceRows.size(); ++i)
        {
            if (sliceRows[i]->getComponentID() == primaryText)
            {
                anchor = i;
                break;
            }
        }

        juce::Array<juce::int64> range;

        for (int i = juce::jmin (clicked, anchor); i <= juce::jmax (clicked, anchor); ++i)
            if (auto* rangeRow = sliceRows[i])
                range.add (itemIdFromText (rangeRow->getComponentID()));

        changed = korv->setSelection (range, true, true);
    }
    else
    {
        changed = korv->setSelection (juce::Array<juce::int64> { sliceId }, row->isSelected(), ! mods.isCtrlDown());
    }

    if (changed)
        korv->commit();

    // A click that changed nothing is not broadcast: the row, which flipped
    // itself, shows the model's state again.
    if (row != nullptr)
        row->setSelected (korv->isSelected (sliceId));
}

juce::Array<juce::int64> StageListComponent::idsActedOn (juce::int64 sliceId) const
{
    juce::Array<juce::int64> ids { sliceId };

    if (controller != nullptr && controller->getSelectedIds().size() > 1)
    {
        for (auto* row : sliceRows)
        {
            const auto id = itemIdFromText (row->getComponentID());

            if (controller->isSelected (id))
                ids.add (id);
        }
    }

    return ids;
}

void StageListComponent::lockSlices (RowPointer row, juce::int64 sliceId)
{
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

    const auto fold = screenRow->getHeader().isFolded();
    controller->setFolded (juce::Array<juce::int64> { screenId }, fold);

    if (screenRow != nullptr)
        screenRow->setFolded (fold);
}
