#pragma once

#include <juce_graphics/juce_graphics.h>

// Finds a face that can draw a font whose own family is not installed.
// The interface's preferred family ("Segoe UI") exists on Windows only, and JUCE
// draws nothing at all for a font without a typeface, so every look-and-feel of
// the program resolves missing families through here.
namespace TypefaceFallback
{
    // The family tried first for a missing one: installed with the program's setup.
    inline const juce::String preferredFallbackFamily { "DejaVu Sans" };

    // The typeface for the font's style in the fallback family, else in any
    // installed sans-serif family. Null only when no font is installed at all.
    juce::Typeface::Ptr findTypefaceFor (const juce::Font& font);
}
