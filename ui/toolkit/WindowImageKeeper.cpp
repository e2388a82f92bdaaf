#include "ui/toolkit/WindowImageKeeper.h"

WindowImageKeeper::WindowImageKeeper (juce::Component& windowToKeep, int idleMillis)
    : window (windowToKeep), idleMs (idleMillis)
{
    jassert (idleMs > 0);
}

WindowImageKeeper::~WindowImageKeeper()
{
    stopTimer();
}

void WindowImageKeeper::windowPainted()
{
    // Restarting the timer puts the keeper's pixel off until the window has
    // been idle for the whole spell again.
    startTimer (idleMs);
}

void WindowImageKeeper::timerCallback()
{
    stopTimer();

    // A hidden or minimised window paints nothing, and has nothing to keep;
    // its first paint when shown again starts the keeper anew.
    if (window.isShowing())
        window.repaint (0, 0, 1, 1);
}
