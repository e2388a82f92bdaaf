/*
 * A stage item that hands its mouse presses, drags and releases to its parent, so the parent
 * handles every gesture, and strokes its outline in white only while it is selected.
 */
#include "ui/stage/StageItem.h"

#include "app/Palette.h"

StageItem::StageItem()
{
    setInterceptsMouseClicks (true, true);
}

StageItem::~StageItem() = default;

void StageItem::mouseDown (const juce::MouseEvent& e)
{
    if (auto* parent = getParentComponent())
        parent->mouseDown (e);
}

void StageItem::mouseDrag (const juce::MouseEvent& e)
{
    if (auto* parent = getParentComponent())
        parent->mouseDrag (e);
}

void StageItem::mouseUp (const juce::MouseEvent& e)
{
    if (auto* parent = getParentComponent())
        parent->mouseUp (e);
}

void StageItem::paint (juce::Graphics& g)
{
    // Unselected items and those without an outline paint nothing.
    if (! isSelected() || outline.isEmpty())
        return;

    g.setColour (Palette::white);
    g.strokePath (outline, juce::PathStrokeType (2.0f));
}

// Returns false, forwarding nothing, when the press misses the item's hit test.
bool StageItem::clickThrough (const juce::MouseEvent& e)
{
    auto local = e.getEventRelativeTo (this).getPosition();

    if (! hitTest (local.x, local.y))
        return false;

    if (auto* parent = getParentComponent())
        parent->mouseDown (e);

    return true;
}

void StageItem::setSelected (bool shouldBeSelected)
{
    // Skipping an unchanged state avoids a needless repaint.
    if (shouldBeSelected == isSelected())
        return;

    TransformableComponent::setSelected (shouldBeSelected);
    repaint();
}
