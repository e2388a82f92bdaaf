#include "ui/stage/NumberText.h"

#include "platform/PlainDecimal.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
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
    // Room for the longest coordinate written (3.4e38 with a sign and three decimals).
    constexpr int maxCoordinateLength = 64;

    // juce::String (value, 3) by way of std::to_chars: the "C" locale's %.3f
    // of the value widened to double. Returns the end of the text.
    char* writeThreeDecimalsSlowly (char* destination, float value)
    {
        auto result = std::to_chars (destination, destination + maxCoordinateLength, (double) value, std::chars_format::fixed, 3);
        jassert (result.ec == std::errc());
        return result.ptr;
    }

    // The same text for the values outlines hold, worked out in whole
    // numbers. A float is m * 2^e with m below 2^24, so the value times
    // 1000 is m * 1000 * 2^e, and m * 1000 fits in 35 bits: shifted right,
    // its remainder says exactly how far the value lies from the two
    // nearest thousandths, and a tie goes to the even one, as %.3f rounds
    // it. Values of 2^53 and more, infinities and NaNs take the slow way.
    char* writeThreeDecimals (char* destination, float value)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &value, sizeof (bits));
        const auto biasedExponent = (int) ((bits >> 23) & 0xff);
        const auto fraction = (std::uint64_t) (bits & 0x7fffff);

        if (biasedExponent > 150 + 29)
            return writeThreeDecimalsSlowly (destination, value);

        const auto mantissa = biasedExponent == 0 ? fraction : (fraction | 0x800000);
        const auto exponent = biasedExponent == 0 ? -149 : biasedExponent - 150;
        const auto thousandths = mantissa * 1000;
        std::uint64_t rounded = 0;

        if (exponent >= 0)
        {
            rounded = thousandths << exponent;
        }
        else if (exponent > -40)
        {
            // (With an exponent of -40 or less the value is below 2^-16,
            // less than half a thousandth: it stays 0.)
            const auto shift = -exponent;
            rounded = thousandths >> shift;
            const auto remainder = thousandths & ((std::uint64_t (1) << shift) - 1);
            const auto half = std::uint64_t (1) << (shift - 1);

            if (remainder > half || (remainder == half && (rounded & 1) != 0))
                ++rounded;
        }

        auto* out = destination;

        if ((bits >> 31) != 0)
            *out++ = '-';

        out = std::to_chars (out, out + 20, rounded / 1000).ptr;
        const auto decimals = (int) (rounded % 1000);
        *out++ = '.';
        *out++ = (char) ('0' + decimals / 100);
        *out++ = (char) ('0' + decimals / 10 % 10);
        *out++ = (char) ('0' + decimals % 10);
        return out;
    }

    // As Path::toString writes a coordinate: the text above less trailing
    // zeros ("0" stays) and less a point left at the end.
    char* writeCoordinate (char* destination, float value)
    {
        auto* end = writeThreeDecimals (destination, value);

        while (end - destination > 1 && end[-1] == '0')
            --end;

        if (end - destination > 0 && end[-1] == '.')
            --end;

        return end;
    }
}

juce::String pathToText (const juce::Path& path)
{
    // Written straight into a buffer the thread keeps, with room for a whole
    // element made before each: a document's thousands of outlines then cost
    // one allocation each, the string's own.
    thread_local std::string buffer;
    constexpr size_t elementRoom = 2 + 6 * (1 + maxCoordinateLength);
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

        used = (size_t) (writeCoordinate (buffer.data() + used, value) - buffer.data());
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
