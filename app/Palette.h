#pragma once

#include <juce_graphics/juce_graphics.h>

// The program's colours, computed once at start-up and read by every class that paints.
namespace Palette
{
    extern const juce::Colour accent;
    extern const juce::Colour accentLight;
    extern const juce::Colour accentDark;
    extern const juce::Colour background;
    extern const juce::Array<juce::Colour> surfaces;
    extern const juce::Colour surface3;
    extern const juce::Colour highlight;
    extern const juce::Colour highlightedItem;
    extern const juce::Colour surface2;
    extern const juce::Colour error;
    extern const juce::Colour white;
    extern const juce::Colour black;
}
