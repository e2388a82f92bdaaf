#pragma once

#include "resolume/MappingDataBuilder.h"

#include <memory>
#include <unordered_map>

// Writes the mapping data straight from a snapshot of the model into the
// framework's binary value-tree stream format: byte for byte what
// buildMappingData (snapshot).writeToStream (out) writes, without a tree of
// one node per number in between.
//
// The writer keeps the block it returned last and where each Look's bytes
// lie in it, and builds a Look again only when something it is made from
// changed. It is not thread-safe: one writer is used by one thread at a time.
class MappingDataWriter
{
public:
    // The whole mapping data; the block is not changed afterwards.
    std::shared_ptr<const juce::MemoryBlock> write (const MappingSnapshot& snapshot);

    // How many Looks the last write had to build; the others were kept.
    int getLooksBuiltByLastWrite() const noexcept   { return looksBuilt; }

    // Forgets the kept Looks.
    void clear();

private:
    // What a Look was made from, and where its bytes lie in the last block.
    struct KeptLook
    {
        juce::MemoryBlock signature;
        size_t offset = 0, size = 0;
    };

    std::unordered_map<juce::int64, KeptLook> kept;
    std::shared_ptr<const juce::MemoryBlock> last;
    int looksBuilt = 0;
};
