#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

// Every screen, slice, focal, Look and the background guide carries a signed
// 64-bit id. Where an id travels as text (component ids, list rows) it is the
// decimal form of the integer.

// Folds sixteen bytes into 64 bits as h = h * 101 + b, wrapping modulo 2^64.
juce::int64 foldItemIdBytes (const juce::uint8* bytes16);

// A fresh id made from a random version-4 UUID.
juce::int64 newItemId();

// The decimal text of an id.
juce::String itemIdToText (juce::int64 id);

// Reads an id back from the leading digits of a text; text without digits reads as 0.
juce::int64 itemIdFromText (const juce::String& text);
