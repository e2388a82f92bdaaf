/*
 * Walks the text once, counting characters and line breaks, and cuts it at whichever limit comes
 * first, using the position of the last counted break as the cut for the line limit.
 */
#include "update/ServiceText.h"

namespace
{
    bool isLineBreak (juce::juce_wchar c)
    {
        return c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == 0x85 || c == 0x2028 || c == 0x2029;
    }

    juce::String cutInLine (const juce::String& text, int characters)
    {
        return text.substring (0, characters).trimEnd() + "...";
    }

    // The lines kept, then "..." as a line of its own: the list goes on.
    juce::String cutAfterLines (const juce::String& text, int characters)
    {
        const auto kept = text.substring (0, characters).trimEnd();
        return kept.isEmpty() ? juce::String ("...") : kept + "\n...";
    }
}

juce::String ServiceText::forDialog (const juce::String& text)
{
    auto p = text.getCharPointer();
    juce::juce_wchar previous = 0;
    int lines = 1, lastBreak = 0;

    for (int index = 0; ! p.isEmpty(); ++index)
    {
        // A text of 2001 characters with no breaks reaches index 2000 here and comes back as its
        // first 2000 characters, trimmed, plus "...".
        if (index == maxCharacters)
            return cutInLine (text, index);

        const auto c = p.getAndAdvance();
        // A '\n' right after '\r' finishes a pair already counted at the '\r', so it neither adds
        // a line nor moves lastBreak.
        const auto endsCrLf = c == '\n' && previous == '\r';
        previous = c;

        if (! isLineBreak (c) || endsCrLf)
            continue;

        // The last line allowed says that more follows.
        if (++lines > maxLines)
            return cutAfterLines (text, lastBreak);

        lastBreak = index;
    }

    return text;
}
