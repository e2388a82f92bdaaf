/*
 * Parses a signed plain decimal with at most 17 digits and one optional point. It scans the shape
 * first and then hands only the unsigned digits to std::from_chars; any other shape, and negative
 * zero, yields nothing.
 */
#include "platform/PlainDecimal.h"

#include <charconv>

std::optional<double> platform::readPlainDecimal (const char* start, const char* end)
{
    auto* p = start;
    const bool negative = (p < end && *p == '-');

    if (p < end && (*p == '-' || *p == '+'))
        ++p;

    auto* digitsStart = p;
    int digits = 0;
    bool pointFound = false;

    for (; p < end; ++p)
    {
        if (*p >= '0' && *p <= '9')
            ++digits;
        else if (*p == '.' && ! pointFound)
            pointFound = true;
        else
            break;
    }

    // The whole text must be used. "1.2x" stops at 'x', so p != end rejects it, and "-" or "."
    // alone has zero digits.
    if (p != end || digits == 0 || digits > 17)
        return std::nullopt;

    double number = 0.0;
    // Parsing starts after the sign, so from_chars never sees a '+'; the sign is applied at the
    // end.
    auto result = std::from_chars (digitsStart, end, number);

    if (result.ec != std::errc() || result.ptr != end || (number == 0.0 && negative))
        return std::nullopt;

    return negative ? -number : number;
}
