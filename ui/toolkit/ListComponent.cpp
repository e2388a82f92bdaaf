/*
 * Stacks the child components as rows, each placed below the last at the indent, and sizes the
 * list to their total height. Layout runs on resize, on child changes, and when a row resizes
 * itself, through a listener that layOutRows attaches once per row. Rows that leave are unhooked
 * in childrenChanged, and LayoutHold counts nested holds so that layout waits until the count is
 * back to zero.
 */
#include "ui/toolkit/ListComponent.h"

#include <utility>

ListComponent::ListComponent()
{
    setBounds (0, 0, getWidth(), getHeight());
}

ListComponent::~ListComponent()
{
    // Set first so that the childrenChanged calls raised by deleteAllChildren don't lay out rows
    // that are going away.
    deletingRows = true;

    for (auto& row : listenedRows)
        if (row != nullptr)
            row->removeComponentListener (this);

    deleteAllChildren();
}

void ListComponent::resized()
{
    layOutRows();
}

void ListComponent::childrenChanged()
{
    stopListeningToFormerRows();
    layOutRows();
}

void ListComponent::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    // Skips the notice that layOutRows raises itself while it sizes a row; otherwise a new layout
    // would start in the middle of the loop.
    if (wasResized && &component != rowBeingPlaced)
        layOutRows();
}

void ListComponent::stopListeningToFormerRows()
{
    const auto stillARow = [this] (const juce::Component::SafePointer<juce::Component>& row)
    {
        return row != nullptr && row->getParentComponent() == this;
    };

    for (auto& row : listenedRows)
        if (row != nullptr && ! stillARow (row))
            row->removeComponentListener (this);

    listenedRows.erase (std::remove_if (listenedRows.begin(), listenedRows.end(),
                                        [&stillARow] (const auto& row) { return ! stillARow (row); }),
                        listenedRows.end());
}

ListComponent::LayoutHold::LayoutHold (ListComponent& listToHold)
    : list (&listToHold)
{
    ++listToHold.layoutHolds;
}

ListComponent::LayoutHold::~LayoutHold()
{
    // A null list means the list was deleted while it was held. Only the last hold to go lays out,
    // and only if a layout was asked for in the meantime.
    if (list == nullptr || --list->layoutHolds > 0)
        return;

    if (std::exchange (list->layoutHeld, false))
        list->layOutRows();
}

void ListComponent::layOutRows()
{
    if (deletingRows)
        return;

    if (layoutHolds > 0)
    {
        layoutHeld = true;
        return;
    }

    const auto rowWidth = getWidth() - indent;
    int y = 0;

    // A copy: a row placed here may not change the list of rows under the loop.
    const auto rows = getChildren();

    for (auto* row : rows)
    {
        rowBeingPlaced = row;
        row->setTopLeftPosition (indent, y);
        row->setSize (rowWidth, row->getHeight());

        // The height is read after the width is set: a row may change its
        // height with its width.
        y += row->getHeight();

        // A row is listened to only once, however many layouts it goes through.
        if (std::none_of (listenedRows.begin(), listenedRows.end(),
                          [row] (const auto& listened) { return listened.getComponent() == row; }))
        {
            row->addComponentListener (this);
            listenedRows.emplace_back (row);
        }
    }

    rowBeingPlaced = nullptr;
    setSize (getWidth(), y);
}
