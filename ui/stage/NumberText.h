#pragma once

#include <juce_graphics/juce_graphics.h>

// Numbers in the texts this program writes (documents, mapping data), made
// without the stream set-up that juce::String's number constructors go
// through for every number: the same characters, many times faster.

// Writes a number as juce::String (float) does (six significant digits:
// 0.5, -1, 0.333333, 1e-05) and returns the end of the text. There must be
// room for maxNumberTextLength characters; no terminating null is written.
constexpr int maxNumberTextLength = 16;
char* writeNumberText (char* destination, float value);

// The text juce::Path::toString gives: "a" first for the even-odd rule, then
// the letters m, l, q, c and z, each written once for a run of elements of
// its kind, and every coordinate with three decimals less trailing zeros.
juce::String pathToText (const juce::Path& path);

// The path juce::Path::restoreFromString makes of the text (what pathToText
// and Path::toString write), read without making a juce::String of every
// number: plain decimals are read directly, anything else as the framework
// reads it, and a text with characters beyond ASCII goes to the framework.
juce::Path pathFromText (const juce::String& text);
