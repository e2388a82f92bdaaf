#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

// The document as a save needs it, taken on the message thread and written
// on the save thread: the root and its children with their properties, and
// their children (the parts: each Look, each screen, each list of states) as
// copies, or only by number when the text written for them before is still
// right. It holds values only; nothing in it refers to the live document.
struct DocumentSnapshot
{
    struct Part
    {
        int number = 0;
        juce::ValueTree copy;   // invalid: unchanged since its text was written
    };

    struct Child
    {
        juce::Identifier type;
        juce::NamedValueSet properties;
        std::vector<Part> parts;
    };

    juce::Identifier rootType;
    juce::NamedValueSet rootProperties;
    std::vector<Child> children;
};
