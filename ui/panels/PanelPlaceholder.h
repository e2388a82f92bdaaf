#pragma once

#include "app/KorvController.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Stands in a side-bar slot whose panel this build does not have yet: a plain
// panel of the slot's size with the panel's name, registered like the real one.
// Like the foldable lists, its height never exceeds the maximum it is given.
class PanelPlaceholder : public juce::Component,
                         public KorvController::Listener
{
public:
    PanelPlaceholder (const juce::String& title, int width, int height);
    ~PanelPlaceholder() override = default;

    // Caps the height; a later, larger maximum lets it grow back.
    void setMaximumHeight (int maximum);

    void paint (juce::Graphics& g) override;

private:
    const int naturalHeight;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelPlaceholder)
};
