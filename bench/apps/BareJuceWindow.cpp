// The reference for the start-up benchmark: a JUCE application that shows a
// window the way Korvantis shows its main window (native title bar,
// resizable, full screen), built and linked the same way, and nothing else.

#include "app/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

class BareJuceWindowApplication final : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override       { return "Bare JUCE Window"; }
    const juce::String getApplicationVersion() override    { return "1.0.0"; }
    bool moreThanOneInstanceAllowed() override             { return true; }

    void initialise (const juce::String&) override
    {
        window = std::make_unique<Window> (getApplicationName());
    }

    void shutdown() override            { window.reset(); }
    void systemRequestedQuit() override { quit(); }

private:
    class Window final : public juce::DocumentWindow
    {
    public:
        explicit Window (const juce::String& name)
            : DocumentWindow (name, Palette::background, DocumentWindow::allButtons)
        {
            setUsingNativeTitleBar (true);
            setContentOwned (new juce::Component(), false);
            setResizable (true, false);
            centreWithSize (800, 600);
            setVisible (true);
            setFullScreen (true);
        }

        void closeButtonPressed() override  { juce::JUCEApplication::getInstance()->systemRequestedQuit(); }
    };

    std::unique_ptr<Window> window;
};

START_JUCE_APPLICATION (BareJuceWindowApplication)
