#include "platform/XEventQueueWatch.h"
#include "support/MessageLoop.h"
#include "support/X11Probe.h"

#include <gtest/gtest.h>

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
}

TEST (XEventQueueWatch, AClickReadIntoTheQueueOutsideTheSocketHandlerStillArrives)
{
    X11Probe probe;
    ASSERT_TRUE (probe.isAvailable());

    ClickTarget target;
    target.setBounds (200, 150, 300, 200);
    target.addToDesktop (0);
    target.setVisible (true);

    auto window = (unsigned long) (juce::pointer_sized_uint) target.getPeer()->getNativeHandle();
    // Shown and drawn, and the server's note that the picture arrived
    // handled: any event still to come would empty the queue by itself.
    ASSERT_TRUE (MessageLoop::pumpUntil ([&] { return probe.boundsOf (window).has_value() && target.paints > 0; }));
    ASSERT_TRUE (MessageLoop::handleMessagesPostedSoFar());
    ASSERT_TRUE (MessageLoop::handleMessagesPostedSoFar());

    platform::XEventQueueWatch watch;

    // The click is sent (and the server has handled it) while the message
    // loop does not run; the server answers the wait only after it.
    ASSERT_TRUE (probe.click (target.getScreenBounds().getCentre()));
    ASSERT_TRUE (strandArrivedEvents());

    EXPECT_TRUE (MessageLoop::pumpUntil ([&] { return target.presses == 1 && target.releases == 1; }, 10000))
        << target.presses << " presses, " << target.releases << " releases";
}
