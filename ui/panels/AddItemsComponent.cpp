/*
 * Builds the last row of the Looks list from two buttons that share one owned look-and-feel. Each
 * click is passed to the controller when one is set, and nothing happens without one. The focal
 * button is shown only while the controller reports a selection.
 */
#include "ui/panels/AddItemsComponent.h"

namespace
{
    constexpr int buttonWidth = 120;
}

AddItemsComponent::AddItemsComponent()
    : lookAndFeel (std::make_unique<CenteredItalicButtonLookAndFeel>())
{
    for (auto* button : { &addLookButton, &addFocalButton })
    {
        button->setLookAndFeel (lookAndFeel.get());
        // Both buttons start hidden: only the look button is shown below, and the focal button
        // waits for selectionChanged.
        addChildComponent (button);
    }

    // Either click may rebuild the Looks list, and this row with it: nothing
    // may follow the call.
    addLookButton.onClick = [this] { onAddLook(); };
    addFocalButton.onClick = [this] { onAddFocal(); };
    addLookButton.setVisible (true);

    setSize (100, height);
}

AddItemsComponent::~AddItemsComponent()
{
    addLookButton.setLookAndFeel (nullptr);
    addFocalButton.setLookAndFeel (nullptr);
}

void AddItemsComponent::onAddLook()
{
    if (controller != nullptr)
        controller->addLook();
}

void AddItemsComponent::onAddFocal()
{
    if (controller != nullptr)
        controller->addFocal();
}

void AddItemsComponent::selectionChanged()
{
    addFocalButton.setVisible (controller != nullptr && ! controller->getSelectedIds().isEmpty());
}

void AddItemsComponent::resized()
{
    // The look button takes the right edge and the focal button takes what is left to its left. At
    // width 300, look spans 180 to 300 and focal spans 60 to 180. At width 100, look fills the row
    // and focal gets width 0.
    const auto lookWidth = juce::jmin (getWidth(), buttonWidth);
    const auto lookX = getWidth() - lookWidth;
    const auto focalWidth = juce::jmin (lookX, buttonWidth);

    addLookButton.setBounds (lookX, 0, lookWidth, getHeight());
    addFocalButton.setBounds (lookX - focalWidth, 0, focalWidth, getHeight());
}
