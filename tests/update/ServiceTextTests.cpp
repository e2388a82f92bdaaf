#include "update/ServiceText.h"

#include <gtest/gtest.h>

namespace
{
    juce::String repeated (const juce::String& text, int times)
    {
        return juce::String::repeatedString (text, times);
    }

    juce::String character (juce::juce_wchar c)
    {
        return juce::String::charToString (c);
    }
}

// What a dialog is given of a text from the update service: at most 40 lines,
// the last of them "..." when there were more, and at most 2000 characters
// followed by "..." when there were more; a text within both limits is left
// exactly as it is.
TEST (ServiceText, LongTextIsCutToFortyLinesOrTwoThousandCharactersAndMarked)
{
    struct Case
    {
        const char* name;
        juce::String text;
        juce::String shown;
    };

    const auto line = juce::String ("Line\n");
    const auto crLfLine = juce::String ("Line\r\n");

    const Case cases[] = {
        { "short",                 "New things.",                                 "New things." },
        { "empty",                 "",                                            "" },
        { "40 lines",              repeated (line, 39) + "Last",                  repeated (line, 39) + "Last" },
        { "41 lines",              repeated (line, 40) + "Last",                  repeated (line, 39) + "..." },
        { "20000 lines",           repeated ("ab\n", 20000),                      repeated ("ab\n", 39) + "..." },
        { "40 lines with CR LF",   repeated (crLfLine, 39) + "Last",              repeated (crLfLine, 39) + "Last" },
        { "41 lines with CR LF",   repeated (crLfLine, 40) + "Last",              repeated (crLfLine, 38) + "Line\n..." },
        { "2000 characters",       repeated ("x", 2000),                          repeated ("x", 2000) },
        { "2001 characters",       repeated ("x", 2001),                          repeated ("x", 2000) + "..." },
        { "one huge line",         repeated ("word ", 200000),                    repeated ("word ", 400).trimEnd() + "..." },
        { "characters, not bytes", repeated (juce::String::fromUTF8 ("\xc3\xb6"), 2500),
                                   repeated (juce::String::fromUTF8 ("\xc3\xb6"), 2000) + "..." },
        { "only line breaks",      repeated ("\n", 20000) + "entry",              "..." },
    };

    for (auto& c : cases)
        EXPECT_EQ (ServiceText::forDialog (c.text), c.shown) << c.name;

    // Every character that breaks a line, or that the layout handles as a
    // break, counts as one.
    for (auto c : { (juce::juce_wchar) '\r', (juce::juce_wchar) '\v', (juce::juce_wchar) '\f',
                    (juce::juce_wchar) 0x85, (juce::juce_wchar) 0x2028, (juce::juce_wchar) 0x2029 })
    {
        const auto breakChar = character (c);
        EXPECT_EQ (ServiceText::forDialog (repeated ("a" + breakChar, 20000)), repeated ("a" + breakChar, 38) + "a\n...")
            << "U+" << juce::String::toHexString ((int) c);
        EXPECT_EQ (ServiceText::forDialog (repeated ("a" + breakChar, 39) + "a"), repeated ("a" + breakChar, 39) + "a")
            << "U+" << juce::String::toHexString ((int) c);
    }
}
