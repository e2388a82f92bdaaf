#pragma once

#include <juce_core/juce_core.h>

// Cuts text that came from the update service (release notes, a version, its
// status message, an error naming an archive entry) to what a dialog lays out
// at once. Laying text out costs time for every line break and character, all
// of it on the message thread before the dialog appears: a service that sent
// thousands of lines would freeze the window for many seconds.
struct ServiceText
{
    static constexpr int maxCharacters = 2000;
    static constexpr int maxLines = 40;

    // The text as it is when within both limits. Otherwise its beginning:
    // its first 39 lines and "..." as the 40th, or its first 2000 characters
    // followed by "...", whichever is shorter, without trailing blanks.
    // "\r\n" is one line break; "\r", "\v", "\f", U+0085, U+2028 and U+2029
    // are line breaks of their own.
    static juce::String forDialog (const juce::String& text);
};
