#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** What a ZoomportComponent shows. Both hooks do nothing unless overridden. */
class ZoomableComponent : public juce::Component
{
public:
    ZoomableComponent() = default;
    ~ZoomableComponent() override = default;

    /** The viewport's own rubber band was released over this area (content coordinates). */
    virtual void rubberBandSelected (juce::Rectangle<int> /*area*/, juce::ModifierKeys /*mods*/) {}

    /** The viewport changed the zoom. */
    virtual void zoomChanged() {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZoomableComponent)
};
