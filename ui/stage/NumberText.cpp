#include "ui/stage/NumberText.h"

#include "platform/PlainDecimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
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
    // Whether the text start..end, read as every reader here reads a number
    // (to the nearest double, then to the nearest float), gives the value.
    bool readsBackAs (const char* start, const char* end, float value)
    {
        double read = 0.0;
        auto result = std::from_chars (start, end, read);
        return result.ec == std::errc() && result.ptr == end && (float) read == value;
    }
}

char* writeExactNumberText (char* destination, float value)
{
    auto* last = destination + maxNumberTextLength;
    auto result = std::to_chars (destination, last, value);
    jassert (result.ec == std::errc());

    // The shortest text of a float lies nearer to it than to any other
    // float, but for a few floats (7.038531e-26 is one) so near the middle
    // that the step through a double tips it over. Nine digits lie too near
    // the float for that.
    if (std::isfinite (value) && ! readsBackAs (destination, result.ptr, value))
    {
        result = std::to_chars (destination, last, value, std::chars_format::general, 9);
        jassert (result.ec == std::errc());
    }

    return result.ptr;
}

juce::String pathToText (const juce::Path& path)
{
    // Written straight into a buffer the thread keeps, with room for a whole
    // element made before each: a document's thousands of outlines then cost
    // one allocation each, the string's own.
    thread_local std::string buffer;
    constexpr size_t elementRoom = 2 + 6 * (1 + maxNumberTextLength);
    size_t used = 0;

    auto makeRoom = [&]
    {
        if (buffer.size() < used + elementRoom)
            buffer.resize (std::max (buffer.size() * 2, used + elementRoom));
    };

    makeRoom();

    if (! path.isUsingNonZeroWinding())
        buffer[used++] = 'a';

    char lastMarker = 0;

    auto startElement = [&] (char marker)
    {
        makeRoom();

        if (marker == lastMarker)
            return;

        if (used != 0)
            buffer[used++] = ' ';

        buffer[used++] = marker;
        lastMarker = marker;
    };

    auto coordinate = [&] (float value)
    {
        if (used != 0)
            buffer[used++] = ' ';

        used = (size_t) (writeExactNumberText (buffer.data() + used, value) - buffer.data());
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

    return juce::String::fromUTF8 (buffer.data(), (int) used);
}

namespace
{
    // White space as the framework sees it in ASCII text.
    bool isPathSpace (char c)   { return c == ' ' || (c >= '\t' && c <= '\r'); }

    // The framework adds up an exponent's digits in an int, which overflows
    // on a stored "1e2890000000". Past five digits every exponent reads as
    // zero or infinity alike, so longer ones are cut to "99999" first.
    std::string withBoundedExponents (const char* start, const char* end)
    {
        std::string text (start, end);

        for (size_t i = 0; i < text.size(); ++i)
        {
            if (text[i] != 'e' && text[i] != 'E')
                continue;

            auto digits = i + 1;

            if (digits < text.size() && (text[digits] == '+' || text[digits] == '-'))
                ++digits;

            while (digits < text.size() && text[digits] == '0')
                ++digits;

            auto last = digits;

            while (last < text.size() && text[last] >= '0' && text[last] <= '9')
                ++last;

            if (last - digits > 5)
                text.replace (digits, last - digits, "99999");
        }

        return text;
    }

    // juce::String::getFloatValue of the token start..end.
    float readCoordinate (const char* start, const char* end)
    {
        if (auto plain = platform::readPlainDecimal (start, end))
            return (float) *plain;

        const auto text = withBoundedExponents (start, end);
        return juce::String::fromUTF8 (text.data(), (int) text.size()).getFloatValue();
    }

    bool isAscii (const char* text)
    {
        for (; *text != 0; ++text)
            if ((unsigned char) *text >= 0x80)
                return false;

        return true;
    }
}

juce::Path pathFromText (const juce::String& text)
{
    juce::Path path;
    auto* p = text.toRawUTF8();

    if (! isAscii (p))
    {
        path.restoreFromString (text);
        return path;
    }

    path.setUsingNonZeroWinding (true);
    const char* tokenStart = p;
    const char* tokenEnd = p;

    auto nextToken = [&]
    {
        while (isPathSpace (*p))
            ++p;

        tokenStart = p;

        while (*p != 0 && ! isPathSpace (*p))
            ++p;

        tokenEnd = p;
    };

    // The same steps as the framework's reading: a letter sets the kind of
    // the elements that follow and how many numbers each takes.
    char marker = 'm';
    int numValues = 2;
    float values[6] {};

    for (;;)
    {
        nextToken();

        if (tokenStart == tokenEnd)
            break;

        int startNum = 0;

        switch (*tokenStart)
        {
            case 'm': case 'l':  marker = *tokenStart; numValues = 2; break;
            case 'q':            marker = 'q'; numValues = 4; break;
            case 'c':            marker = 'c'; numValues = 6; break;
            case 'z':            marker = 'z'; numValues = 0; break;
            case 'a':            path.setUsingNonZeroWinding (false); continue;
            default:             startNum = 1; values[0] = readCoordinate (tokenStart, tokenEnd); break;
        }

        for (int i = startNum; i < numValues; ++i)
        {
            nextToken();
            values[i] = readCoordinate (tokenStart, tokenEnd);
        }

        switch (marker)
        {
            case 'm': path.startNewSubPath (values[0], values[1]); break;
            case 'l': path.lineTo (values[0], values[1]); break;
            case 'q': path.quadraticTo (values[0], values[1], values[2], values[3]); break;
            case 'c': path.cubicTo (values[0], values[1], values[2], values[3], values[4], values[5]); break;
            case 'z': path.closeSubPath(); break;
            default:  break;
        }
    }

    return path;
}
