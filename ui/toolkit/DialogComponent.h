#pragma once

#include "ui/toolkit/FlatButtonLookAndFeel.h"
#include "ui/toolkit/KeyboardFocusReturn.h"
#include "ui/toolkit/MessageComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A borderless desktop window with a title, a scrolling message and a row of
// buttons laid out from the right. The caller puts it into the modal state and
// learns the chosen button's index from the modal result. It takes the keys
// while it shows and gives them back to where they were when it goes.
class DialogComponent : public juce::Component,
                        private juce::Button::Listener
{
public:
    enum ColourIds
    {
        // Looked up on the application's default look-and-feel.
        backgroundColourId = 0x3000001
    };

    DialogComponent (const juce::String& titleText, const juce::String& messageText,
                     const juce::StringArray& buttonTexts);
    ~DialogComponent() override;

    // Called with the index of the clicked button; ends the modal state with it.
    virtual void buttonChosen (int index);

    int getNumButtons() const noexcept                  { return buttons.size(); }
    juce::TextButton* getButton (int index) const       { return buttons[index]; }
    juce::String getTitleText() const                   { return title.getText(); }
    juce::String getMessageText() const                 { return message.getText(); }

    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr int defaultWidth = 800;
    static constexpr int defaultHeight = 450;

protected:
    // First: remembers where the keys were before this dialog took them.
    KeyboardFocusReturn focusReturn;
    MessageComponent message;
    juce::Viewport viewport;
    juce::Label title;
    juce::OwnedArray<juce::TextButton> buttons;
    FlatButtonLookAndFeel lookAndFeel;

private:
    void buttonClicked (juce::Button* button) override;
    juce::Colour getBackgroundColour();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DialogComponent)
};
