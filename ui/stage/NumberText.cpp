#include "ui/stage/NumberText.h"

#include <charconv>
#include <string>

char* writeNumberText (char* destination, float value)
{
    // The "C" locale's %.6g of the value widened to double, which is what
    // juce::String (float) writes through a default std::ostream.
    auto result = std::to_chars (destination, destination + maxNumberTextLength, (double) value,
                                 std::chars_format::general, 6);
    jassert (result.ec == std::errc());
    return result.ptr;
}

namespace
{
    // juce::String (value, 3): the "C" locale's %.3f of the value widened to
    // double; then, as Path::toString does, trailing zeros go ("0" stays)
    // and so does a point left at the end.
    void appendCoordinate (std::string& text, float value)
    {
        char digits[64];
        auto result = std::to_chars (digits, digits + sizeof (digits), (double) value, std::chars_format::fixed, 3);
        jassert (result.ec == std::errc());
        auto* end = result.ptr;

        while (end - digits > 1 && end[-1] == '0')
            --end;

        if (end - digits > 0 && end[-1] == '.')
            --end;

        text.append (digits, (size_t) (end - digits));
    }
}

juce::String pathToText (const juce::Path& path)
{
    std::string text;
    text.reserve (256);

    if (! path.isUsingNonZeroWinding())
        text += 'a';

    char lastMarker = 0;

    auto startElement = [&] (char marker)
    {
        if (marker == lastMarker)
            return;

        if (! text.empty())
            text += ' ';

        text += marker;
        lastMarker = marker;
    };

    auto coordinate = [&] (float value)
    {
        if (! text.empty())
            text += ' ';

        appendCoordinate (text, value);
    };

    for (juce::Path::Iterator i (path); i.next();)
    {
        switch (i.elementType)
        {
            case juce::Path::Iterator::startNewSubPath:
                startElement ('m'); coordinate (i.x1); coordinate (i.y1); break;
            case juce::Path::Iterator::lineTo:
                startElement ('l'); coordinate (i.x1); coordinate (i.y1); break;
            case juce::Path::Iterator::quadraticTo:
                startElement ('q'); coordinate (i.x1); coordinate (i.y1); coordinate (i.x2); coordinate (i.y2); break;
            case juce::Path::Iterator::cubicTo:
                startElement ('c'); coordinate (i.x1); coordinate (i.y1); coordinate (i.x2); coordinate (i.y2);
                coordinate (i.x3); coordinate (i.y3); break;
            case juce::Path::Iterator::closePath:
            default:
                startElement ('z'); break;
        }
    }

    return juce::String::fromUTF8 (text.data(), (int) text.size());
}
