/*
 * Builds the preview panel's three toggles and keeps them in step with the controller's preview
 * switches both ways. A click writes the toggle's new state to its mapped switch, and
 * previewSettingsChanged reads every switch back into the buttons.
 */
#include "ui/panels/PreviewMenuComponent.h"

PreviewMenuComponent::PreviewMenuComponent()
{
    for (auto* text : { "Windowed", "Spout", "NDI" })
    {
        auto* button = new juce::TextButton (text);
        button->setClickingTogglesState (true);
        button->addListener (this);
        addAndMakeVisible (button);
        buttons.add (button);
    }

    setSize (width, height);
}

int PreviewMenuComponent::switchForButton (int buttonIndex)
{
    // The buttons are listed in the order a user reads them, which is not the
    // order of the preview's switches.
    switch (buttonIndex)
    {
        case windowedButton:    return PreviewController::windowSwitch;
        case spoutButton:       return PreviewController::spoutSwitch;
        case ndiButton:         return PreviewController::ndiSwitch;
        // Also reached with -1 when indexOf is given a button that is not one of these three.
        default:                return -1;
    }
}

void PreviewMenuComponent::buttonClicked (juce::Button* button)
{
    auto index = buttons.indexOf (static_cast<juce::TextButton*> (button));
    auto switchIndex = switchForButton (index);

    if (controller == nullptr || switchIndex < 0)
        return;

    controller->setSwitch (switchIndex, button->getToggleState());
}

void PreviewMenuComponent::previewSettingsChanged()
{
    if (controller == nullptr)
        return;

    for (int i = 0; i < buttons.size(); ++i)
        buttons[i]->setToggleState (controller->getSwitch (switchForButton (i)), juce::dontSendNotification);
}

void PreviewMenuComponent::resized()
{
    auto area = getLocalBounds();

    for (auto* button : buttons)
    {
        auto wanted = button->getButtonText().isEmpty() ? 5 : rowHeight;
        // Rows stack from the top and the last one shrinks to what is left: at a height of 120 the
        // third button gets 20 pixels.
        button->setBounds (area.removeFromTop (juce::jmin (wanted, area.getHeight())));
    }
}
