#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The stage editor's tool flags: magnet, hand, inspector and linked proportions.
// Ctrl inverts the magnet and Shift inverts linked proportions while held.
class ToolController
{
public:
    ToolController() = default;
    virtual ~ToolController() = default;

    bool isSnapping() const;
    void setSnapping (bool shouldSnap);

    bool isKeepProportions() const;
    void setKeepProportions (bool shouldKeep);

    bool isPanMode() const              { return panMode; }
    void setPanMode (bool shouldPan);

    bool isInspectorVisible() const     { return inspectorVisible; }
    void setInspectorVisible (bool shouldBeVisible);

    // Lets listeners re-read the modifier-adjusted flags after a modifier change.
    void fireToolsChanged();

    std::function<void()> toolsCallback;
    bool snapping = true;
    bool panMode = false;
    bool inspectorVisible = true;
    bool keepProportions = true;
};
