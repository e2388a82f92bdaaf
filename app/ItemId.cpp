/*
 * Makes, prints and parses the 64-bit item ids; a fresh id folds a random UUID's sixteen raw bytes
 * into one integer.
 */
#include "app/ItemId.h"

juce::int64 foldItemIdBytes (const juce::uint8* bytes16)
{
    // Unsigned arithmetic: signed overflow would be undefined.
    std::uint64_t h = 0;

    for (int i = 0; i < 16; ++i)
        h = h * 101u + bytes16[i];

    return static_cast<juce::int64> (h);
}

juce::int64 newItemId()
{
    juce::Uuid uuid;
    return foldItemIdBytes (uuid.getRawData());
}

juce::String itemIdToText (juce::int64 id)
{
    return juce::String (id);
}

juce::int64 itemIdFromText (const juce::String& text)
{
    return text.getLargeIntValue();
}
