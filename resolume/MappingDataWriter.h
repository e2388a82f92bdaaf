#pragma once

#include "resolume/MappingDataBuilder.h"

#include <unordered_map>

// Writes the mapping data straight from a snapshot of the model into the
// framework's binary value-tree stream format: byte for byte what
// buildMappingData (snapshot).writeToStream (out) writes, without a tree of
// one node per number in between.
//
// The writer keeps each Look's bytes and builds a Look again only when
// something it is made from changed. It is not thread-safe: one writer is
// used by one thread at a time.
class MappingDataWriter
{
public:
    juce::MemoryBlock write (const MappingSnapshot& snapshot);

    // How many Looks the last write had to build; the others were kept.
    int getLooksBuiltByLastWrite() const noexcept   { return looksBuilt; }

    // Forgets the kept Looks.
    void clear();

private:
    struct KeptLook
    {
        juce::MemoryBlock signature, bytes;
    };

    std::unordered_map<juce::int64, KeptLook> kept;
    int looksBuilt = 0;
    size_t lastSize = 0;
};
