#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    An invisible hit area of the transformer: it paints nothing and reports
    its press, drag and release to its listeners, with the event made relative
    to itself.
*/
class Dragger : public juce::Component
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;

        virtual void dragStarted (Dragger* dragger, const juce::MouseEvent& e) = 0;
        virtual void dragging (Dragger* dragger, const juce::MouseEvent& e) = 0;
        virtual void dragEnded (const juce::MouseEvent&) {}
    };

    Dragger() = default;

    void resized() override {}
    void mouseEnter (const juce::MouseEvent&) override {}

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    juce::ListenerList<Listener> listeners;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Dragger)
};
