#pragma once

#include "tests/support/MessageLoop.h"
#include "tests/ui/toolkit/X11ErrorTolerance.h"

#include <gtest/gtest.h>
#include <juce_events/native/juce_EventLoopInternal_linux.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// Helpers for driving toolkit components for real under Xvfb.
namespace ToolkitTest
{
    inline void pump (int milliseconds = 50)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    // Runs the message loop until the condition holds, or false when the
    // generous deadline is up.
    using MessageLoop::pumpUntil;

    // Runs the message loop until everything posted before the call (clicks,
    // async updates, modal results) was handled.
    using MessageLoop::handleMessagesPostedSoFar;

    // Handles the window system's events that wait in the X library's queue.
    //
    // The framework reads X events when the connection to the X server turns
    // readable. A query it makes meanwhile (is the window focused, a sync)
    // reads the events that came before the answer into the library's queue,
    // and there they wait until something else arrives from the server, which
    // on an otherwise idle test display may take any time.
    inline void handleQueuedWindowSystemEvents()
    {
        const auto isXServerConnection = [] (int fd)
        {
            sockaddr_un address {};
            auto length = (socklen_t) sizeof (address);

            if (::getpeername (fd, reinterpret_cast<sockaddr*> (&address), &length) != 0
                || address.sun_family != AF_UNIX || length <= (socklen_t) offsetof (sockaddr_un, sun_path))
                return false;

            // An abstract address starts with a zero byte.
            const std::string path (address.sun_path, (size_t) length - offsetof (sockaddr_un, sun_path));
            return path.find ("/.X11-unix/") != std::string::npos;
        };

        for (auto fd : juce::LinuxEventLoopInternal::getRegisteredFds())
            if (isXServerConnection (fd))
                juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
    }

    // Brings a window on the desktop to the front with the keyboard focus and
    // waits until the framework handled the window system's confirmation of
    // the focus; afterwards no component has the focus.
    //
    // Handling the confirmation gives the focus to the window's first
    // focusable component, so one handled late would take the focus from
    // whatever a test focused meanwhile. The server sends the confirmation
    // before it answers the question whether the window has the focus, so
    // once it says yes, the confirmation waits in the queue.
    inline bool activate (juce::Component& window)
    {
        auto* peer = window.getPeer();

        if (peer == nullptr)
            return false;

        peer->toFront (true);
        const auto focused = pumpUntil ([peer] { return peer->isFocused(); });
        handleQueuedWindowSystemEvents();
        juce::Component::unfocusAllComponents();
        return focused;
    }

    // Installs a look-and-feel as the application's default for one test.
    struct ScopedDefaultLookAndFeel
    {
        explicit ScopedDefaultLookAndFeel (juce::LookAndFeel& look)   { juce::LookAndFeel::setDefaultLookAndFeel (&look); }
        ~ScopedDefaultLookAndFeel()                                    { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
    };

    inline juce::Image render (juce::Component& component)
    {
        return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    }

    inline juce::Colour opaque (juce::Colour colour)
    {
        return colour.withAlpha ((juce::uint8) 255);
    }

    inline bool sameRgb (juce::Colour a, juce::Colour b, int tolerance = 0)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance
            && std::abs (a.getGreen() - b.getGreen()) <= tolerance
            && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }

    inline int countPixels (const juce::Image& image, std::function<bool (juce::Colour)> predicate)
    {
        int count = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (predicate (image.getPixelAt (x, y)))
                    ++count;

        return count;
    }

    // Sends mouse events through the component's window, as the system would,
    // so that the framework's own tracking (mouse-over, dragging) takes part.
    class Mouse
    {
    public:
        void press (juce::Component& component, juce::Point<float> localPosition,
                    juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
        {
            send (component, localPosition, buttons);
        }

        void dragTo (juce::Component& component, juce::Point<float> localPosition,
                     juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
        {
            send (component, localPosition, buttons);
        }

        void release (juce::Component& component, juce::Point<float> localPosition)
        {
            send (component, localPosition, {});
        }

        void moveTo (juce::Component& component, juce::Point<float> localPosition)
        {
            send (component, localPosition, {});
        }

        void click (juce::Component& component,
                    juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
        {
            clickAt (component, component.getLocalBounds().toFloat().getCentre(), buttons);
        }

        void clickAt (juce::Component& component, juce::Point<float> localPosition,
                      juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
        {
            moveTo (component, localPosition);
            press (component, localPosition, buttons);
            release (component, localPosition);
        }

        // Presses and holds the button still for a while, as a deliberate
        // user does, with the machine going on meanwhile, then releases: to
        // the framework a press held longer than 300 ms was dragged.
        void holdAt (juce::Component& component, juce::Point<float> localPosition, int milliseconds = 1000,
                     juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
        {
            // The pointer's own move to the place is handled first: handled
            // during the hold, a move without buttons would end the press.
            moveTo (component, localPosition);
            handleMessagesPostedSoFar();
            handleQueuedWindowSystemEvents();

            press (component, localPosition, buttons);
            juce::Component::SafePointer<juce::Component> pressed (&component);

            {
                // While a button is down, the window system says so with every event.
                const juce::ScopedValueSetter<juce::ModifierKeys> down (
                    juce::ModifierKeys::currentModifiers,
                    juce::ModifierKeys::currentModifiers.withFlags (buttons.getRawFlags()));

                const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

                while (juce::Time::getMillisecondCounter() < end)
                    pump (juce::jmax (1, (int) (end - juce::Time::getMillisecondCounter())));
            }

            if (pressed != nullptr)
                release (component, localPosition);
        }

        void holdAt (juce::Component& component, int milliseconds = 1000)
        {
            holdAt (component, component.getLocalBounds().toFloat().getCentre(), milliseconds);
        }

        // Lets time pass between events without running the message loop,
        // where the window system's own pointer events would interleave.
        void advanceClock (int milliseconds)
        {
            time += milliseconds;
        }

    private:
        void send (juce::Component& component, juce::Point<float> localPosition, juce::ModifierKeys mods)
        {
            auto* peer = component.getPeer();

            if (peer == nullptr)
                return;

            // The framework reads the live pointer position for mouse-over
            // checks, so the system pointer goes there too.
            juce::Desktop::setMousePosition (component.localPointToGlobal (localPosition).roundToInt());

            auto* top = &peer->getComponent();
            const auto inPeer = top->getLocalPoint (&component, localPosition);
            time = juce::jmax (time + 10, juce::Time::currentTimeMillis());
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inPeer, mods,
                                    juce::MouseInputSource::defaultPressure,
                                    juce::MouseInputSource::defaultOrientation, time);
        }

        juce::int64 time = 0;
    };

    // Sends key presses through the window, as typing would: to the focused
    // component first, then up its parents, then the framework's Tab handling.
    class Keyboard
    {
    public:
        explicit Keyboard (juce::Component& anyComponentInTheWindow)
            : component (anyComponentInTheWindow) {}

        bool press (const juce::KeyPress& key)
        {
            auto* peer = component.getPeer();
            return peer != nullptr && peer->handleKeyPress (key);
        }

        void type (const juce::String& text)
        {
            for (auto character : text)
                press (juce::KeyPress ((int) character, {}, character));
        }

        void pressReturn()                   { press (juce::KeyPress (juce::KeyPress::returnKey)); }
        void pressEscape()                   { press (juce::KeyPress (juce::KeyPress::escapeKey)); }
        void pressBackspace()                { press (juce::KeyPress (juce::KeyPress::backspaceKey)); }
        void pressTab (bool shift = false)
        {
            press (juce::KeyPress (juce::KeyPress::tabKey,
                                   shift ? juce::ModifierKeys::shiftModifier : juce::ModifierKeys(), 0));
        }

    private:
        juce::Component& component;
    };

    // A parent window on the desktop for components that need a real peer.
    // Tests run in parallel processes on one display and share its pointer, so
    // each process puts its window elsewhere on the screen.
    struct Window : juce::Component
    {
        static juce::Rectangle<int> defaultBounds()
        {
            const auto slot = (int) (::getpid() % 40);
            return { 20 + (slot % 8) * 230, 20 + (slot / 8) * 210, 200, 200 };
        }

        explicit Window (juce::Rectangle<int> bounds = defaultBounds())
        {
            X11ErrorTolerance::install();
            setBounds (bounds);
            setOpaque (true);
            addToDesktop (0);
            setVisible (true);
        }

        ~Window() override
        {
            removeFromDesktop();
        }

        // Brings the window to the front with the keyboard focus, settled,
        // with no component focused.
        void activate()
        {
            ASSERT_TRUE (ToolkitTest::activate (*this)) << "the window system never confirmed the window's focus";
        }

        void paint (juce::Graphics& g) override   { g.fillAll (juce::Colours::black); }
    };
}
