#include "tests/ui/toolkit/ToolkitTestSupport.h"
#include "ui/toolkit/WindowImageKeeper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace ToolkitTest;

namespace
{
    // A window that records every paint: the area it covered and when it
    // ended, as the keeper hears of it.
    struct KeptWindow final : Window
    {
        struct Paint
        {
            juce::Rectangle<int> area;
            bool coversKeeperPixel;
            juce::uint32 endedAt;
        };

        explicit KeptWindow (int idleMs) : keeper (*this, idleMs) {}

        void paint (juce::Graphics& g) override
        {
            Window::paint (g);
            area = g.getClipBounds();
            coversKeeperPixel = g.clipRegionIntersects (keeperPixel);
        }

        void paintOverChildren (juce::Graphics&) override
        {
            paints.push_back ({ area, coversKeeperPixel, juce::Time::getMillisecondCounter() });
            keeper.windowPainted();
        }

        // The window system asks for whole paints of its own (when the window
        // is mapped or exposed); any other paint covering the keeper's pixel
        // is the keeper's. The tests' own repaints keep away from that pixel,
        // but the framework may merge them with the keeper's into one paint.
        bool isKeepers (const Paint& p) const
        {
            return p.coversKeeperPixel && p.area != getLocalBounds();
        }

        int keeperPaints() const
        {
            return (int) std::count_if (paints.begin(), paints.end(), [this] (const Paint& p) { return isKeepers (p); });
        }

        static inline const juce::Rectangle<int> keeperPixel { 0, 0, 1, 1 };

        std::vector<Paint> paints;
        juce::Rectangle<int> area;
        bool coversKeeperPixel = false;
        WindowImageKeeper keeper;
    };
}

TEST (WindowImageKeeper, AnIdleWindowRepaintsOnePixelOnceEachIdleSpell)
{
    constexpr int idleMs = 900;
    KeptWindow window (idleMs);
    ASSERT_TRUE (pumpUntil ([&] { return ! window.paints.empty(); })) << "the window never painted";

    ASSERT_TRUE (pumpUntil ([&] { return window.keeperPaints() >= 2; }))
        << "an idle window was not kept painting";

    for (size_t i = 1; i < window.paints.size(); ++i)
    {
        if (! window.isKeepers (window.paints[i]))
            continue;

        EXPECT_EQ (window.paints[i].area, KeptWindow::keeperPixel) << "the keeper repainted more than a pixel";

        // A keeper that did not wait would paint again within a frame. The
        // framework's timer thread counts a countdown started between its
        // ticks from its last tick, so the spell may end a tick early (a
        // tenth of a second, more on a busy machine): only a keeper that did
        // not wait falls below a third of it.
        EXPECT_GE ((int) (window.paints[i].endedAt - window.paints[i - 1].endedAt), idleMs / 3)
            << "the keeper did not wait for the idle spell";
    }
}

TEST (WindowImageKeeper, TheWindowsOwnPaintsPutTheKeeperOff)
{
    // The spell is long against the repaints below, so that only a stall of
    // the whole test process longer than it could let the keeper in.
    constexpr int idleMs = 1500;
    KeptWindow window (idleMs);
    ASSERT_TRUE (pumpUntil ([&] { return ! window.paints.empty(); })) << "the window never painted";

    const auto busyUntil = juce::Time::getMillisecondCounter() + 2 * idleMs;

    while (juce::Time::getMillisecondCounter() < busyUntil)
    {
        const auto paintsBefore = window.paints.size();
        window.repaint (50, 50, 10, 10);
        ASSERT_TRUE (pumpUntil ([&] { return window.paints.size() > paintsBefore; }));
    }

    EXPECT_EQ (window.keeperPaints(), 0) << "the keeper painted while the window was painting anyway";

    ASSERT_TRUE (pumpUntil ([&] { return window.keeperPaints() == 1; }))
        << "the keeper did not take over once the window went idle";
}
