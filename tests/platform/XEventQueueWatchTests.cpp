#include "platform/XEventQueueWatch.h"
#include "support/MessageLoop.h"
#include "support/ThreadActivity.h"
#include "support/X11Probe.h"

#include <gtest/gtest.h>

#include <limits>

// The framework's X11 declarations, to reach the connection it reads from.
// Last: the X headers define macros that the test framework's names clash with.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    struct ClickTarget final : juce::Component
    {
        void paint (juce::Graphics& g) override             { g.fillAll (juce::Colours::darkgrey); ++paints; }
        void mouseDown (const juce::MouseEvent&) override   { ++presses; }
        void mouseUp (const juce::MouseEvent&) override     { ++releases; }

        int paints = 0, presses = 0, releases = 0;
    };

    // A window on the screen, shown and drawn, and the server's note that
    // the picture arrived handled: any event still to come would empty the
    // queue by itself.
    struct ShownWindow
    {
        ShownWindow()
        {
            target.setBounds (200, 150, 300, 200);
            target.addToDesktop (0);
            target.setVisible (true);

            auto window = (unsigned long) (juce::pointer_sized_uint) target.getPeer()->getNativeHandle();
            settled = MessageLoop::pumpUntil ([&] { return probe.boundsOf (window).has_value() && target.paints > 0; })
                   && MessageLoop::handleMessagesPostedSoFar()
                   && MessageLoop::handleMessagesPostedSoFar();
        }

        X11Probe probe;
        ClickTarget target;
        bool settled = false;
    };

    // Waits for the server's answer on the framework's connection from outside
    // its socket handler, as the framework's own pointer query from a timer
    // does: whatever had arrived before the answer is read into the X
    // library's queue, and the socket is left empty. True when something lies
    // stranded there.
    bool strandArrivedEvents()
    {
        auto* display = juce::XWindowSystem::getInstance()->getDisplay();
        auto* x = juce::X11Symbols::getInstance();

        juce::XWindowSystemUtilities::ScopedXLock lock;
        x->xSync (display, False);
        return x->xEventsQueued (display, QueuedAlready) > 0;
    }

    // A click sent while the message loop does not run (the server has
    // handled it before the wait's answer), left in the queue with nothing on
    // the socket; true once the target has handled it.
    ::testing::AssertionResult clickIsHandledAfterBeingStranded (ShownWindow& shown)
    {
        if (! shown.probe.click (shown.target.getScreenBounds().getCentre()))
            return ::testing::AssertionFailure() << "the click could not be sent";

        if (! strandArrivedEvents())
            return ::testing::AssertionFailure() << "the click was not left in the queue";

        auto& target = shown.target;

        if (! MessageLoop::pumpUntil ([&] { return target.presses == 1 && target.releases == 1; }, 10000))
            return ::testing::AssertionFailure() << target.presses << " presses, " << target.releases << " releases";

        return ::testing::AssertionSuccess();
    }
}

TEST (XEventQueueWatch, AClickReadIntoTheQueueOutsideTheSocketHandlerStillArrives)
{
    ShownWindow shown;
    ASSERT_TRUE (shown.probe.isAvailable());
    ASSERT_TRUE (shown.settled);

    platform::XEventQueueWatch watch;
    EXPECT_TRUE (clickIsHandledAfterBeingStranded (shown));
}

TEST (XEventQueueWatch, AnIdleProgramsWatchSleepsUntilInputArrives)
{
    ShownWindow shown;
    ASSERT_TRUE (shown.probe.isAvailable());
    ASSERT_TRUE (shown.settled);

    // Without its backstop within the test's time, only what arrives from
    // the server may wake the watch.
    platform::XEventQueueWatch watch (std::numeric_limits<int>::max());
    const juce::String watchThread (platform::XEventQueueWatch::threadName);
    ASSERT_TRUE (MessageLoop::pumpUntil ([&] { return ThreadActivity::contextSwitchesOf (watchThread) >= 0; }));

    // Nothing arrives while nobody touches the window: once it has come to
    // rest, the watch stays asleep through a spell of many intervals.
    constexpr auto intervalMs = platform::XEventQueueWatch::intervalMs;
    ASSERT_TRUE (ThreadActivity::pumpUntilAtRest (watchThread, 25 * intervalMs)) << "the watch never came to rest";
    EXPECT_TRUE (ThreadActivity::restThroughout (watchThread, 250 * intervalMs));

    // What arrives next wakes it, though the message thread reads it first
    // (on a busy machine, mostly before the watch gets to look).
    EXPECT_TRUE (clickIsHandledAfterBeingStranded (shown));
}
