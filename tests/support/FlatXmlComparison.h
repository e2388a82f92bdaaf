#pragma once

#include "platform/BoundedXmlReader.h"

#include <cstring>
#include <vector>

// Compares a flat document with the XmlElement tree the framework's parser
// makes of the same text: the same elements in the same order, each with the
// same attributes in the same order and the same decoded values, and the same
// numbers read from every value. Header-only: the fuzz targets use it too.
namespace flatXmlComparison
{
    inline bool sameBits (double a, double b)
    {
        return std::memcmp (&a, &b, sizeof (double)) == 0;
    }

    // Empty when both say the same, else where they first differ.
    inline juce::String describeDifference (const juce::XmlElement& tree, platform::FlatXmlDocument::Element flat,
                                            const juce::String& path = "/")
    {
        auto here = path + tree.getTagName();
        auto flatTag = flat.getTagName();

        if (tree.getTagName() != juce::String::fromUTF8 (flatTag.data(), (int) flatTag.size()))
            return here + ": the flat document's tag is " + juce::String::fromUTF8 (flatTag.data(), (int) flatTag.size());

        if (flat.getNumAttributes() != tree.getNumAttributes())
            return here + ": the flat document has " + juce::String (flat.getNumAttributes()) + " attributes";

        for (int i = 0; i < tree.getNumAttributes(); ++i)
        {
            auto name = tree.getAttributeName (i);
            auto value = tree.getAttributeValue (i);
            auto attribute = flat.getAttribute (i);
            auto flatName = attribute.getName();

            if (name != juce::String::fromUTF8 (flatName.data(), (int) flatName.size()))
                return here + ": attribute " + juce::String (i) + " is named " + juce::String::fromUTF8 (flatName.data(), (int) flatName.size());

            if (attribute.getValue() != value)
                return here + ": attribute " + name + " is \"" + attribute.getValue() + "\", not \"" + value + "\"";

            // Both find the first attribute of a name.
            if (flat.getStringAttribute (name.toStdString(), "missing") != tree.getStringAttribute (name, "missing"))
                return here + ": a search finds another attribute " + name;

            // readDouble is the framework's reading (less its overflow of long exponents).
            auto number = platform::FlatXmlDocument::readDouble (value.getCharPointer());

            if (! sameBits (attribute.getDoubleValue(), number))
                return here + ": attribute " + name + " reads as the number " + juce::String (attribute.getDoubleValue())
                         + ", not " + juce::String (number);

            // Compared with a text as the framework compares strings.
            for (auto& other : { value, value.dropLastCharacters (1), value + "x", juce::String ("Name") })
                if (attribute.valueEquals (other.toStdString()) != (value == other))
                    return here + ": attribute " + name + " compares wrongly with " + other;

            auto viaCharacters = attribute.readCharacters ([&] (auto characters) { return juce::String (characters, (size_t) value.length()); });

            if (viaCharacters != value)
                return here + ": attribute " + name + " gives other characters";
        }

        std::vector<const juce::XmlElement*> treeChildren;

        for (auto* child : tree.getChildIterator())
            if (! child->isTextElement())
                treeChildren.push_back (child);

        size_t index = 0;

        for (auto child : flat.getChildElements())
        {
            if (index == treeChildren.size())
                return here + ": the flat document has more children";

            auto difference = describeDifference (*treeChildren[index++], child, here + "/");

            if (difference.isNotEmpty())
                return difference;
        }

        if (index != treeChildren.size())
            return here + ": the flat document has fewer children";

        if ((bool) flat.getFirstChildElement() != ! treeChildren.empty())
            return here + ": the first child element differs";

        return {};
    }

    // Empty when parse() and parseFlat() agree on the text: both refuse it, or
    // both accept it with the same elements.
    inline juce::String describeDifference (const juce::String& text)
    {
        auto tree = platform::BoundedXmlReader::parse (text);
        auto flat = platform::BoundedXmlReader::parseFlat (text);

        if ((tree == nullptr) != (flat == nullptr))
            return tree == nullptr ? "only the flat document accepts it" : "only the XmlElement tree accepts it";

        return tree == nullptr ? juce::String() : describeDifference (*tree, flat->getDocumentElement());
    }
}
