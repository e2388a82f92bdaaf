/*
 * Resolves a typeface for a font whose family is missing by retrying the same font in other
 * families: first the preferred fallback family, then the platform's default sans-serif.
 */
#include "ui/toolkit/TypefaceFallback.h"

namespace TypefaceFallback
{
    namespace
    {
        juce::Typeface::Ptr createInFamily (const juce::Font& font, const juce::String& family)
        {
            // The copy keeps the caller's font untouched; only the family changes, so height and
            // style carry over.
            juce::Font renamed (font);
            renamed.setTypefaceName (family);
            return juce::Font::getDefaultTypefaceForFont (renamed);
        }
    }

    juce::Typeface::Ptr findTypefaceFor (const juce::Font& font)
    {
        if (auto typeface = createInFamily (font, preferredFallbackFamily))
            return typeface;

        // The platform's own pick among whatever sans-serif families are installed.
        return createInFamily (font, juce::Font::getDefaultSansSerifFontName());
    }
}
