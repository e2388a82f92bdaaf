#pragma once

#include <optional>

namespace platform
{
    // The number juce's getDoubleValue reads from the text start..end, when
    // the text is a plain decimal ("-12.5", "3", ".25", "0") of at most 17
    // digits; otherwise nothing, and the caller asks the framework. The
    // framework keeps up to 18 significant digits and hands them to strtod,
    // so for these both round the same decimal to the nearest double. Left
    // to the framework: exponents, white space, "inf", long digit strings and
    // negative zeros.
    std::optional<double> readPlainDecimal (const char* start, const char* end);
}
