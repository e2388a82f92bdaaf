#pragma once

#include "app/KorvController.h"
#include "ui/toolkit/CenteredItalicButtonLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The last row of the Looks list: "+ Look" appends a Look, "+ Focal" makes a
// focal around the stage selection and shows only while something is selected.
class AddItemsComponent : public juce::Component,
                          public KorvController::Listener
{
public:
    AddItemsComponent();
    ~AddItemsComponent() override;

    void resized() override;
    void selectionChanged() override;

    void onAddLook();
    void onAddFocal();

    juce::TextButton& getAddLookButton() noexcept    { return addLookButton; }
    juce::TextButton& getAddFocalButton() noexcept   { return addFocalButton; }

    static constexpr int height = 40;

private:
    std::unique_ptr<CenteredItalicButtonLookAndFeel> lookAndFeel;
    juce::TextButton addLookButton { "+ Look" };
    juce::TextButton addFocalButton { "+ Focal" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AddItemsComponent)
};
