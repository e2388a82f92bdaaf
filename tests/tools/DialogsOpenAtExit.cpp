// Quits while a message dialog and the progress dialog are still open, as a
// user may do; the dialogs must close with the framework, not after it.
#include "ui/toolkit/DialogManager.h"
#include "ui/toolkit/ProgressDialogComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A JUCE application that opens both dialogs and then quits itself shortly after from a timer; the
// printed lines show which dialog callbacks ran, with what result, and how many dialogs were still
// open at shutdown.
class DialogsOpenAtExit final : public juce::JUCEApplication,
                                private juce::Timer
{
public:
    const juce::String getApplicationName() override      { return "DialogsOpenAtExit"; }
    const juce::String getApplicationVersion() override   { return "1.0"; }
    bool moreThanOneInstanceAllowed() override             { return true; }

    void initialise (const juce::String&) override
    {
        // The progress dialog opens first and the message dialog second, so both are open when
        // quit() runs; each callback prints its result only if it is actually called.
        ProgressDialogComponent::show (juce::ModalCallbackFunction::create ([] (int result)
        {
            std::printf ("progress callback %d\n", result);
        }));

        DialogManager::getInstance()->showMessage ("Still open", "Quit with this dialog open", { "OK" },
                                                   juce::ModalCallbackFunction::create ([] (int result)
                                                   {
                                                       std::printf ("message callback %d\n", result);
                                                   }));
        // Waiting 300 ms lets the message loop put both dialogs on screen before the timer fires.
        startTimer (300);
    }

    void shutdown() override
    {
        // Prints a count from 0 to 2: one for a current message dialog and one for a live progress
        // dialog instance.
        std::printf ("dialogs open at shutdown: %d\n",
                     (DialogManager::getInstance()->getCurrentDialog() != nullptr ? 1 : 0)
                         + (ProgressDialogComponent::instance != nullptr ? 1 : 0));
    }

private:
    void timerCallback() override
    {
        // The timer is stopped first, so quit() is asked for only once even if the loop keeps
        // running for another tick.
        stopTimer();
        quit();
    }
};

START_JUCE_APPLICATION (DialogsOpenAtExit)
