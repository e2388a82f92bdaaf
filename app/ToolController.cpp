/*
 * Holds the stage editor's tool flags. Two of them are read through held modifier keys, and every
 * change is reported through one callback.
 */
#include "app/ToolController.h"

bool ToolController::isSnapping() const
{
    // True when exactly one of the stored flag and Ctrl is on: snapping stored as on with Ctrl
    // held reads as off.
    return snapping != juce::ModifierKeys::currentModifiers.isCtrlDown();
}

void ToolController::setSnapping (bool shouldSnap)
{
    if (shouldSnap == isSnapping())
        return;

    snapping = shouldSnap;
    fireToolsChanged();
}

bool ToolController::isKeepProportions() const
{
    // The same inversion as for snapping, with Shift.
    return keepProportions != juce::ModifierKeys::currentModifiers.isShiftDown();
}

void ToolController::setKeepProportions (bool shouldKeep)
{
    if (shouldKeep == keepProportions)
        return;

    keepProportions = shouldKeep;
    fireToolsChanged();
}

void ToolController::setPanMode (bool shouldPan)
{
    if (shouldPan == panMode)
        return;

    panMode = shouldPan;
    fireToolsChanged();
}

void ToolController::setInspectorVisible (bool shouldBeVisible)
{
    inspectorVisible = shouldBeVisible;
    fireToolsChanged();
}

void ToolController::fireToolsChanged()
{
    // Without a callback the change is only stored.
    if (toolsCallback)
        toolsCallback();
}
