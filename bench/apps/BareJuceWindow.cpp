// The reference for the start-up benchmark: a JUCE application that shows a
// window the way Korvantis shows its main window (native title bar,
// resizable, the size of the primary display's user area, full screen),
// built and linked the same way, and nothing else.
//
// The size matters where no window manager runs (Xvfb): nothing acts on the
// full-screen request there, so a window made 800 x 600 would stay that size
// and paint a quarter of the pixels the main window paints.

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
            auto area = juce::Rectangle<int> (800, 600);

            if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
                area = display->userArea;

            centreWithSize (area.getWidth(), area.getHeight());
            setVisible (true);
            setFullScreen (true);
        }

        void closeButtonPressed() override  { juce::JUCEApplication::getInstance()->systemRequestedQuit(); }
    };

    std::unique_ptr<Window> window;
};

START_JUCE_APPLICATION (BareJuceWindowApplication)
