#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace StageTest
{
    // Sends mouse events through the peer of a component's window, as the
    // system would, at positions given in that component's coordinates. The
    // keys held from a press to its release are the framework's current
    // modifiers at every event, as a keyboard would set them; the stage reads
    // them from there rather than from the events.
    class Mouse
    {
    public:
        using Point = juce::Point<float>;
        using Keys = juce::ModifierKeys;

        static inline const Keys left { Keys::leftButtonModifier };
        static inline const Keys middle { Keys::middleButtonModifier };

        explicit Mouse (juce::Component& area) : area (area) {}

        void press (Point p, Keys keys = {}, Keys button = left)
        {
            keysHeld = keys;
            buttonHeld = button;
            send (p, keys.withFlags (button.getRawFlags()));
        }

        void dragTo (Point p)
        {
            send (p, keysHeld.withFlags (buttonHeld.getRawFlags()));
        }

        void release (Point p)
        {
            send (p, keysHeld);
            keysHeld = {};
            buttonHeld = {};
            Keys::currentModifiers = {};
        }

        void click (Point p, Keys keys = {})
        {
            press (p, keys);
            release (p);
        }

        // Three steps, so the framework sees a drag and the last step lands on the target.
        void drag (Point from, Point to, Keys keys = {}, Keys button = left)
        {
            press (from, keys, button);
            dragTo (from + (to - from) * 0.3f);
            dragTo (from + (to - from) * 0.6f);
            dragTo (to);
            release (to);
        }

        // Lets time pass between events without moving: a press held still.
        void wait (juce::int64 ms)  { time += ms; }

        // Presses or lets go of keys in the middle of a gesture.
        void holdKeys (Keys keys)
        {
            keysHeld = keys;
            Keys::currentModifiers = keys.withFlags (buttonHeld.getRawFlags());
        }

        // One event with exactly these keys and buttons.
        void send (Point p, Keys mods)
        {
            auto* peer = area.getPeer();

            if (peer == nullptr)
            {
                ADD_FAILURE() << "the mouse's component is not on the desktop";
                return;
            }

            Keys::currentModifiers = mods;
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                    peer->getComponent().getLocalPoint (&area, p), mods,
                                    juce::MouseInputSource::defaultPressure,
                                    juce::MouseInputSource::defaultOrientation, nextTime());
        }

        void wheel (Point p, float deltaY)
        {
            juce::MouseWheelDetails details {};
            details.deltaY = deltaY;

            if (auto* peer = area.getPeer())
                peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse,
                                        peer->getComponent().getLocalPoint (&area, p), nextTime(), details);
        }

        Keys keysHeld, buttonHeld;

    private:
        // Events at least 20 ms apart, and never before the machine gets to
        // them: a busy machine makes a quick click a long press, as it would
        // for a user.
        juce::int64 nextTime()      { return time = juce::jmax (time + 20, juce::Time::currentTimeMillis()); }

        juce::Component& area;
        juce::int64 time = juce::Time::currentTimeMillis();
    };
}
