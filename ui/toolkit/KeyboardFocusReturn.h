#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Gives the keys back once a dialog or a file chooser has closed. The window
// that had them gets no focus event when the dialog's window goes away (no
// window manager hands the focus back on a bare X server, and not every one
// does elsewhere), so its keys would reach nothing until the user clicked
// into it again.
class KeyboardFocusReturn
{
public:
    // Remembers where the keys are now: the focused component and each of its
    // parents, or the active top-level window when nothing has the focus.
    KeyboardFocusReturn();

    // To the remembered component when it still shows, else to the nearest
    // remembered parent that shows and takes the keys. Nothing while another
    // modal window holds them: that one gives them back when it closes.
    void giveBack() const;

    // Where the keys go after this return's own places are gone: the return
    // of a dialog that had the keys when this one opened.
    void thenTo (const KeyboardFocusReturn& next);

    // Launches the chooser; once it closes, the keys go back where they were
    // at this call, before onChosen handles the result (which may open a
    // message that must then hand the keys back to the same place).
    static void launch (juce::FileChooser& chooser, int flags,
                        std::function<void (const juce::FileChooser&)> onChosen);

private:
    juce::Array<juce::Component::SafePointer<juce::Component>> places;
};
