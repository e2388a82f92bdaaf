#pragma once

#include "ui/toolkit/VelmorLookAndFeel.h"

// Title labels: the application's look with bold label text.
class BoldLabelLookAndFeel : public VelmorLookAndFeel
{
public:
    BoldLabelLookAndFeel() = default;
    ~BoldLabelLookAndFeel() override = default;

    juce::Font getLabelFont (juce::Label& label) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BoldLabelLookAndFeel)
};
