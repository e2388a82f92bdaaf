/*
 * Makes each top-level child name of the document once, so every includer shares these objects.
 */
#include "app/Identifiers.h"

namespace Ids
{
    const juce::Identifier value ("value");
    const juce::Identifier arenaScreens ("arenaScreens");
    const juce::Identifier looks ("looks");
    const juce::Identifier state ("state");
    const juce::Identifier bgImage ("bgImage");
    const juce::Identifier assFile ("assFile");
}
