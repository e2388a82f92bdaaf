#pragma once

#include <juce_core/juce_core.h>

// Names of the document's top-level children. Every other property or child
// name is spelled where it is used: as a literal, or, where thousands of
// slices read or write it, as an identifier made once in that file.
namespace Ids
{
    extern const juce::Identifier value;
    extern const juce::Identifier arenaScreens;
    extern const juce::Identifier looks;
    extern const juce::Identifier state;
    extern const juce::Identifier bgImage;
    extern const juce::Identifier assFile;
}
