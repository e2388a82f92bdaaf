#pragma once

#include "tests/support/MessageLoop.h"
#include "tests/support/X11Probe.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace StageTest
{
    // Watches a window on the screen as it repaints itself: where its paints
    // went (a transparent layer over the window is painted with every paint's
    // clip), and whether the screen shows what the window paints afresh. A
    // change that is not repainted leaves the screen showing the old pixels,
    // however right the components' state is.
    class ScreenWatch : private juce::Component
    {
    public:
        explicit ScreenWatch (juce::Component& w) : window (w)
        {
            setInterceptsMouseClicks (false, false);
            setBounds (window.getLocalBounds());
            window.addAndMakeVisible (this);
        }

        ~ScreenWatch() override
        {
            window.removeChildComponent (this);
        }

        void forgetPaints()
        {
            repainted = {};
            paints = 0;
        }

        // Paints whatever waits to be painted (what the messages posted so far
        // ask for too), so that it is not taken for what comes next: a pixel
        // of this layer is asked for, and its paint takes in all that waits.
        bool paintWhatWaits()
        {
            if (! MessageLoop::handleMessagesPostedSoFar())
                return false;

            const auto before = paints;
            repaint (0, 0, 1, 1);
            return MessageLoop::pumpUntil ([&] { return paints > before; });
        }

        // The bounds of everything painted since forgetPaints, in the window's
        // coordinates: the framework paints each time into an image of the
        // bounds of all that waits to be painted.
        juce::Rectangle<int> getPaintedArea() const noexcept    { return repainted; }
        int getNumPaints() const noexcept                       { return paints; }

        // The pixels in which the screen differs from the window painted anew
        // (by more than rounding: the window's image and a snapshot may blend
        // a colour a level apart).
        int countStalePixels()
        {
            // The snapshot paints this layer too: not a paint of the screen's.
            auto fresh = [this]
            {
                const juce::ScopedValueSetter<bool> notOnScreen (snapshotting, true);
                return window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
            }();
            auto shown = probe.grab (window.getScreenBounds());

            if (! shown.isValid() || shown.getBounds() != fresh.getBounds())
                return -1;

            const juce::Image::BitmapData a (fresh, juce::Image::BitmapData::readOnly);
            const juce::Image::BitmapData b (shown, juce::Image::BitmapData::readOnly);
            int stale = 0;

            for (int y = 0; y < fresh.getHeight(); ++y)
            {
                for (int x = 0; x < fresh.getWidth(); ++x)
                {
                    auto p = a.getPixelColour (x, y), q = b.getPixelColour (x, y);

                    if (std::abs ((int) p.getRed() - (int) q.getRed()) > 2
                         || std::abs ((int) p.getGreen() - (int) q.getGreen()) > 2
                         || std::abs ((int) p.getBlue() - (int) q.getBlue()) > 2)
                        ++stale;
                }
            }

            return stale;
        }

        // Waits until the screen shows the window as it paints itself now. A
        // repaint that never comes ends it with the deadline (and the stale
        // pixels left then are in getLastStalePixels).
        bool waitUntilScreenIsFresh (int deadlineMs = MessageLoop::generousDeadlineMs)
        {
            return MessageLoop::pumpUntil ([this] { return (lastStale = countStalePixels()) == 0; }, deadlineMs);
        }

        int getLastStalePixels() const noexcept     { return lastStale; }

        // Waits until the window has been exposed on the screen and painted
        // whole for it. The server exposes a window once it is mapped, at a
        // time of its own; a paint for that after an interaction would pass
        // for the interaction's. This asks for an expose of its own, which
        // the server sends after the first, and waits for its paint.
        bool waitUntilExposed()
        {
            auto* peer = window.getPeer();

            if (peer == nullptr)
                return false;

            auto id = (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle();

            if (! MessageLoop::pumpUntil ([&] { return probe.boundsOf (id).has_value(); }))
                return false;

            wholePaints = 0;
            probe.expose (id);
            return MessageLoop::pumpUntil ([this] { return wholePaints > 0; });
        }

        bool canSeeTheScreen() const noexcept       { return probe.isAvailable(); }

    private:
        void paint (juce::Graphics& g) override
        {
            if (snapshotting)
                return;

            ++paints;
            repainted = repainted.getUnion (g.getClipBounds());

            if (g.getClipBounds() == getLocalBounds())
                ++wholePaints;
        }

        juce::Component& window;
        X11Probe probe;
        juce::Rectangle<int> repainted;
        int paints = 0, wholePaints = 0, lastStale = 0;
        bool snapshotting = false;
    };
}
