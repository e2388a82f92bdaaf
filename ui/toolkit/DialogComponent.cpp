#include "ui/toolkit/DialogComponent.h"

DialogComponent::DialogComponent (const juce::String& titleText, const juce::String& messageText,
                                  const juce::StringArray& buttonTexts)
{
    // Opened from another dialog (a message over the progress dialog): once
    // both are gone, the keys go where that one found them.
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
        if (auto* opener = dynamic_cast<DialogComponent*> (focused->getTopLevelComponent()))
            focusReturn.thenTo (opener->focusReturn);

    message.setText (messageText);
    setLookAndFeel (&lookAndFeel);

    title.setText (titleText, juce::dontSendNotification);
    title.setFont (juce::FontOptions (36.0f).withStyle ("Bold Italic"));
    addAndMakeVisible (title);

    viewport.setViewedComponent (&message, false);
    addAndMakeVisible (viewport);

    for (const auto& text : buttonTexts)
    {
        auto* button = buttons.add (new juce::TextButton (text));
        button->addListener (this);
        addAndMakeVisible (button);

        // Only the first of equal texts stands alone; every other button shows
        // the separator towards its right-hand neighbour.
        if (buttonTexts.indexOf (text) > 0)
            button->setConnectedEdges (juce::Button::ConnectedOnRight);
    }

    title.setColour (juce::Label::textColourId, lookAndFeel.findColour (juce::TextEditor::outlineColourId));
    viewport.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId,
                                               lookAndFeel.findColour (juce::ResizableWindow::backgroundColourId));

    setSize (defaultWidth, defaultHeight);
    addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar
                  | juce::ComponentPeer::windowIsTemporary
                  | juce::ComponentPeer::windowHasDropShadow);
    centreWithSize (getWidth(), getHeight());
    setVisible (true);
    toFront (true);
}

DialogComponent::~DialogComponent()
{
    // Only keys the dialog still has go back: a user who went on in another
    // program keeps them there.
    if (hasKeyboardFocus (true))
        focusReturn.giveBack();

    // The look-and-feel is a member and goes before the base class lets go of it.
    setLookAndFeel (nullptr);
}

void DialogComponent::buttonChosen (int index)
{
    exitModalState (index);
}

void DialogComponent::buttonClicked (juce::Button* button)
{
    buttonChosen (buttons.indexOf (dynamic_cast<juce::TextButton*> (button)));
}

juce::Colour DialogComponent::getBackgroundColour()
{
    auto& defaultLookAndFeel = juce::LookAndFeel::getDefaultLookAndFeel();

    if (defaultLookAndFeel.isColourSpecified (backgroundColourId))
        return defaultLookAndFeel.findColour (backgroundColourId);

    return lookAndFeel.findColour (juce::ResizableWindow::backgroundColourId);
}

void DialogComponent::paint (juce::Graphics& g)
{
    g.fillAll (getBackgroundColour());

    g.setColour (lookAndFeel.findColour (juce::ResizableWindow::backgroundColourId));
    g.drawHorizontalLine (getHeight() - 90, 0.0f, (float) getWidth());
}

void DialogComponent::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();

    const auto titleHeight = juce::jmin (juce::jmax (height, 0), 100);
    title.setBounds (25, 0, juce::jmax (0, width - 50), titleHeight);

    const auto buttonBand = juce::jmin (height - titleHeight, 90);
    const auto buttonHeight = juce::jmax (0, buttonBand - 40);
    const auto middle = height - titleHeight - buttonBand;
    const auto buttonTop = titleHeight + middle + 20;

    // Right to left without gaps: the first button ends 25 pixels from the right.
    auto remaining = juce::jmax (0, width - 50);

    for (auto* button : buttons)
    {
        const auto buttonWidth = juce::jmin (lookAndFeel.getTextButtonWidthToFitText (*button, buttonHeight), remaining);
        remaining -= buttonWidth;
        button->setBounds (25 + remaining, buttonTop, buttonWidth, buttonHeight);
    }

    viewport.setBounds (30, titleHeight, juce::jmax (0, width - 55), middle - juce::jmin (middle, 30));
    message.layoutForWidth (viewport.getWidth());

    // A message that scrolls loses the scroll bar's width: wrapped again to
    // what is left, it never needs a horizontal scroll bar.
    if (message.getHeight() > viewport.getHeight())
        message.layoutForWidth (viewport.getWidth() - viewport.getScrollBarThickness());
}
