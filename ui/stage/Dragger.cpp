#include "ui/stage/Dragger.h"

// A listener may delete this dragger (a gesture can rebuild the stage), so
// every call stops as soon as the component is gone.

void Dragger::mouseDown (const juce::MouseEvent& e)
{
    auto local = e.getEventRelativeTo (this);
    juce::Component::BailOutChecker checker (this);
    listeners.callChecked (checker, [this, &local] (Listener& l) { l.dragStarted (this, local); });
}

void Dragger::mouseDrag (const juce::MouseEvent& e)
{
    auto local = e.getEventRelativeTo (this);
    juce::Component::BailOutChecker checker (this);
    listeners.callChecked (checker, [this, &local] (Listener& l) { l.dragging (this, local); });
}

void Dragger::mouseUp (const juce::MouseEvent& e)
{
    auto local = e.getEventRelativeTo (this);
    juce::Component::BailOutChecker checker (this);
    listeners.callChecked (checker, [&local] (Listener& l) { l.dragEnded (local); });
}
