/*
 * Finds or creates the program folder, compares dotted version texts and makes names unique by
 * counting up a trailing number. parseVersion feeds isVersionAtLeast. makeUniqueName calls countUp
 * in a loop, and countUp reads the number through trailingNumber. appendCountedWord reuses the
 * same digit scan.
 */
#include "app/ProgramFolder.h"
#include "platform/SystemFolders.h"

#include <cstdlib>

juce::File getDocumentsFolder()
{
    auto documents = platform::getUserDocumentsFolder();

    // Without a Documents folder the program folder goes to the home folder.
    if (documents == juce::File())
        documents = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    auto folder = documents.getChildFile ("Korvantis");

    if (! folder.isDirectory())
        folder.createDirectory();

    return folder;
}

namespace
{
    struct VersionTriple
    {
        long major = 0, minor = 0, patch = 0;
    };

    // "2.10" splits into "2" and "10", and the missing patch is read as 0; std::atol turns a
    // non-numeric token into 0.
    VersionTriple parseVersion (const juce::String& text)
    {
        juce::StringArray tokens;
        tokens.addTokens (text, ".", {});

        auto part = [&tokens] (int index) -> long
        {
            return index < tokens.size() ? std::atol (tokens[index].toRawUTF8()) : 0L;
        };

        return { part (0), part (1), part (2) };
    }

    bool isDigit (juce::juce_wchar c)   { return c >= '0' && c <= '9'; }

    // The value of the name's trailing digits, negative when a '-' stands right before them.
    juce::int64 trailingNumber (const juce::String& name)
    {
        int start = name.length();

        while (start > 0 && isDigit (name[start - 1]))
            --start;

        // No trailing digits gives 0, which countUp tells apart from a real "0" by the last
        // character.
        if (start == name.length())
            return 0;

        auto value = name.substring (start).getLargeIntValue();
        return (start > 0 && name[start - 1] == '-') ? -value : value;
    }

    juce::String countUp (const juce::String& name)
    {
        auto n = trailingNumber (name);

        // A name with no number, such as "Slice", becomes "Slice 2".
        if (n == 0 && ! name.endsWithChar ('0'))
            return name + " 2";

        auto oldText = juce::String (n);
        auto newText = juce::String (n + 1);
        auto position = name.lastIndexOf (oldText);

        if (position < 0)
            return name + " 2";

        // Only the old digits are overwritten, and the tail is kept. For "Take 9": old "9", new
        // "10", position 5, and jmin (2, 1) replaces one character, giving "Take 10".
        auto replaced = juce::jmin (newText.length(), name.length() - position);
        return name.replaceSection (position, replaced, newText);
    }
}

bool isVersionAtLeast (const juce::String& a, const juce::String& b)
{
    auto va = parseVersion (a);
    auto vb = parseVersion (b);

    if (va.major != vb.major) return va.major > vb.major;
    if (va.minor != vb.minor) return va.minor > vb.minor;
    // Equal numbers count as at least, so "1.2" and "1.2.0" pass.
    return va.patch >= vb.patch;
}

juce::String makeUniqueName (juce::String name, const juce::StringArray& namesInUse, const juce::String& fallback)
{
    if (name.isEmpty())
        name = fallback;

    while (namesInUse.contains (name))
    {
        auto next = countUp (name);

        if (next == name)  // cannot change (e.g. an empty fallback): stop rather than loop
            break;

        name = next;
    }

    return name;
}

juce::String appendCountedWord (const juce::String& name, const juce::String& word)
{
    if (! name.contains (word))
        return name + word;

    // Only digits after the word's last character count. "Focal 1 Twin" has none, so the count
    // starts at 2.
    int start = name.length();

    while (start > 0 && isDigit (name[start - 1]))
        --start;

    // At most 18 digits, so the count always fits.
    auto n = name.substring (start).getLastCharacters (18).getLargeIntValue();
    auto next = n > 0 ? n + 1 : (juce::int64) 2;
    // Everything after the first occurrence of the word is dropped and rebuilt, so "Focal 1 Twin
    // 2" gives "Focal 1 Twin 3".
    return name.upToFirstOccurrenceOf (word, false, false) + word + " " + juce::String (next);
}
