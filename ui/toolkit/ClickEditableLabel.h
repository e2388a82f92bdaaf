#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A label that a single click puts into editing however long the press was
// held. The framework's label takes a press held longer than 300 ms for a
// drag and ignores it; only movement makes a drag here.
class ClickEditableLabel : public juce::Label
{
public:
    ClickEditableLabel() = default;
    ~ClickEditableLabel() override = default;

    void mouseUp (const juce::MouseEvent& e) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClickEditableLabel)
};
