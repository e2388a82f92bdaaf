#include "ui/toolkit/DraggableButton.h"

void DraggableButton::mouseDown (const juce::MouseEvent& e)
{
    rightButton = e.mods.isRightButtonDown();
}

void DraggableButton::mouseDrag (const juce::MouseEvent& e)
{
    if (onMouseDrag)
        onMouseDrag (e);
}

void DraggableButton::mouseUp (const juce::MouseEvent& e)
{
    // The framework marks the button down when a press gives it the keyboard
    // focus; the release clears that, as the framework's own release would.
    setState (isMouseOver (true) ? buttonOver : buttonNormal);

    if (onMouseUp)
        onMouseUp (e, rightButton);
}

void DraggableButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool)
{
    juce::TextButton::paintButton (g, shouldDrawButtonAsHighlighted, false);
}
