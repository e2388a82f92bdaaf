#pragma once

#include <juce_graphics/juce_graphics.h>

// Numbers in the texts this program writes, made without the stream set-up
// that juce::String's number constructors go through for every number: the
// mapping data's in the framework's own characters, many times faster, and
// the documents' in the shortest text that reads back as the same number.

// Writes a number as juce::String (float) does (six significant digits:
// 0.5, -1, 0.333333, 1e-05) and returns the end of the text. There must be
// room for maxNumberTextLength characters; no terminating null is written.
constexpr int maxNumberTextLength = 16;
char* writeNumberText (char* destination, float value);

// Writes the fewest digits that read back as the same float, through a
// double as every reader here reads them (0.5, -1, 46350.25, 1e-05,
// 0.33333334; nine digits where the shortest text would not read back
// through a double), and returns the end of the text. The readers take
// "-0" for 0, which equals it. What a document keeps is
// written so: six digits leave one decimal of a placement near the stage
// centre, and a show read back would stand elsewhere than it was left.
// The same room as writeNumberText; no terminating null is written.
char* writeExactNumberText (char* destination, float value);

// The form of juce::Path::toString: "a" first for the even-odd rule, then
// the letters m, l, q, c and z, each written once for a run of elements of
// its kind; every coordinate as writeExactNumberText writes it, so that the
// outline read back is the one written (the framework's three decimals
// would move a turned slice's outline).
juce::String pathToText (const juce::Path& path);

// The path juce::Path::restoreFromString makes of the text (what pathToText
// and Path::toString write), read without making a juce::String of every
// number: plain decimals are read directly, anything else as the framework
// reads it, and a text with characters beyond ASCII goes to the framework.
juce::Path pathFromText (const juce::String& text);
