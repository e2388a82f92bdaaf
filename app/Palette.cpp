/*
 * Defines the program's colours once as namespace-scope constants, several derived from others by
 * blending. Within one translation unit these are initialised in declaration order, so a colour
 * derived from one declared after it would read that one before its initialisation.
 */
#include "app/Palette.h"

namespace
{
    juce::Array<juce::Colour> makeSurfaces (juce::Colour base)
    {
        juce::Array<juce::Colour> shades;

        // Six shades blend the base toward opaque white by 7% to 21%: index 2 is the 12% shade,
        // index 3 the 15% one.
        for (auto proportion : { 0.07f, 0.09f, 0.12f, 0.15f, 0.18f, 0.21f })
            shades.add (base.interpolatedWith (juce::Colour (0xffffffff), proportion));

        return shades;
    }

    juce::Colour elementOr (const juce::Array<juce::Colour>& colours, int index)
    {
        // An index outside the array gives transparent black instead of reading past its end.
        return juce::isPositiveAndBelow (index, colours.size()) ? colours.getReference (index)
                                                                : juce::Colours::transparentBlack;
    }
}

// Declared in dependency order: each derived colour follows the colours it is made from.
namespace Palette
{
    const juce::Colour accent = juce::Colour::fromString ("FF54276C");
    const juce::Colour accentLight = juce::Colour::fromString ("FF82529b");
    const juce::Colour accentDark = juce::Colour::fromString ("FF280040");
    const juce::Colour background = juce::Colour::fromString ("FF121212").interpolatedWith (accent, 31.0f / 255.0f);
    const juce::Array<juce::Colour> surfaces = makeSurfaces (background);
    const juce::Colour surface3 = elementOr (surfaces, 3);
    const juce::Colour highlight = accent;
    const juce::Colour highlightedItem = surface3.interpolatedWith (highlight, 84.0f / 255.0f);
    const juce::Colour surface2 = elementOr (surfaces, 2);
    const juce::Colour error = juce::Colour::fromString ("FFCF6679");
    const juce::Colour white = juce::Colour (0xffffffff);
    const juce::Colour black = juce::Colour (0xff000000);
}
