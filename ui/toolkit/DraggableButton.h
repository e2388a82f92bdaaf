#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A text button that reports raw presses, drags and releases instead of
// clicks: it shows no pressed state and never calls onClick. Telling a click
// from a drag is left to the owner.
class DraggableButton : public juce::TextButton
{
public:
    DraggableButton() = default;
    ~DraggableButton() override = default;

    // Called at mouse up; the flag tells whether the right button was down at the press.
    std::function<void (const juce::MouseEvent&, bool)> onMouseUp;
    std::function<void (const juce::MouseEvent&)> onMouseDrag;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    bool rightButton = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DraggableButton)
};
