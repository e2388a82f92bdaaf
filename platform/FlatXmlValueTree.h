#pragma once

#include "platform/FlatXmlDocument.h"

#include <juce_data_structures/juce_data_structures.h>

namespace platform
{
    // Makes the juce::ValueTree that juce::ValueTree::fromXml makes of the
    // XmlElement tree of the same text, straight from a FlatXmlDocument: the
    // same types, the same properties in the same order with the same values
    // (a "base64:" attribute that decodes becomes binary data under the name
    // without the prefix; an attribute name given twice is kept twice), and
    // the same children. Skipping the XmlElement tree halves the cost of
    // opening a large document.
    class FlatXmlValueTree
    {
    public:
        // An invalid tree for none.
        static juce::ValueTree fromXml (FlatXmlDocument::Element element);

    private:
        static juce::ValueTree withPropertiesOf (FlatXmlDocument::Element element);
        static void appendChildrenOf (juce::ValueTree& tree, FlatXmlDocument::Element element);
        static bool setPropertiesFrom (juce::ValueTree& tree, FlatXmlDocument::Element element);
        static juce::ValueTree fromXmlThroughTheParser (FlatXmlDocument::Element element);
    };
}
