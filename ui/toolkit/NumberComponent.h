#pragma once

#include "ui/toolkit/NumberEditor.h"

// A number field between "-" and "+" step buttons. The owner sets and reads
// the value and wires onValueChange on the editor itself.
class NumberComponent : public juce::Component
{
public:
    NumberComponent();
    ~NumberComponent() override = default;

    std::unique_ptr<NumberEditor> editor;

    juce::TextButton& getPlusButton() noexcept    { return plusButton; }
    juce::TextButton& getMinusButton() noexcept   { return minusButton; }

    void paint (juce::Graphics&) override {}
    void resized() override;

private:
    void styleStepButton (juce::TextButton& button);

    juce::TextButton plusButton { "+" };
    juce::TextButton minusButton { "-" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NumberComponent)
};
