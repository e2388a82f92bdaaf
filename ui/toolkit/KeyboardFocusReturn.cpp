/*
 * Captures the focus chain at construction as safe pointers, innermost first, and later walks it
 * to give the keys to the first place still showing that wants them. thenTo appends another
 * capture as a fallback, and launch builds its capture inside the lambda's init-capture, that is,
 * at the launch call.
 */
#include "ui/toolkit/KeyboardFocusReturn.h"

KeyboardFocusReturn::KeyboardFocusReturn()
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    if (focused == nullptr)
        focused = juce::TopLevelWindow::getActiveTopLevelWindow();

    for (auto* c = focused; c != nullptr; c = c->getParentComponent())
        places.add (c);
}

void KeyboardFocusReturn::giveBack() const
{
    for (auto& place : places)
    {
        auto* c = place.getComponent();

        // A deleted or hidden place, or one that refuses the keys, is passed over for the next,
        // outer one.
        if (c == nullptr || ! c->isShowing() || ! c->getWantsKeyboardFocus())
            continue;

        if (! c->isCurrentlyBlockedByAnotherModalComponent())
            c->grabKeyboardFocus();

        // The walk stops at the first usable place even when a modal window blocks it, so the keys
        // never fall through to an outer parent behind that window.
        return;
    }
}

void KeyboardFocusReturn::thenTo (const KeyboardFocusReturn& next)
{
    places.addArray (next.places);
}

void KeyboardFocusReturn::launch (juce::FileChooser& chooser, int flags,
                                  std::function<void (const juce::FileChooser&)> onChosen)
{
    chooser.launchAsync (flags, [focusReturn = KeyboardFocusReturn(), onChosen] (const juce::FileChooser& fc)
    {
        // The chooser's window is no longer modal here (it goes once this returns).
        focusReturn.giveBack();

        if (onChosen)
            onChosen (fc);
    });
}
