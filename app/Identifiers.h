#pragma once

#include <juce_core/juce_core.h>

// Names of the document's top-level children. Every other property or child
// name is spelled as a literal where it is used.
namespace Ids
{
    extern const juce::Identifier value;
    extern const juce::Identifier arenaScreens;
    extern const juce::Identifier looks;
    extern const juce::Identifier state;
    extern const juce::Identifier bgImage;
    extern const juce::Identifier assFile;
}
