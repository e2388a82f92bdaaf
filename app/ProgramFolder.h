#pragma once

#include <juce_core/juce_core.h>

// The program folder ("Korvantis" in the user's Documents folder), created
// whenever it is asked for and missing.
juce::File getDocumentsFolder();

// True when version text a is the same as or later than b, comparing major,
// minor and patch numerically; missing or non-numeric parts count as 0.
bool isVersionAtLeast (const juce::String& a, const juce::String& b);

// Returns name, or when it is among namesInUse, the name with its trailing
// number counted up (or " 2" appended) until it is unused. An empty name is
// replaced by the fallback first.
juce::String makeUniqueName (juce::String name, const juce::StringArray& namesInUse, const juce::String& fallback);

// Appends a marker word to a name, counting up once it is there:
// "Focal 1" gives "Focal 1 Twin", then "Focal 1 Twin 2", "Focal 1 Twin 3"...
juce::String appendCountedWord (const juce::String& name, const juce::String& word);
