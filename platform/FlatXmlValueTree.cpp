#include "platform/FlatXmlValueTree.h"

namespace platform
{
    namespace
    {
        juce::Identifier identifierOf (std::string_view text)
        {
            return { juce::CharPointer_UTF8 (text.data()), juce::CharPointer_UTF8 (text.data() + text.size()) };
        }

        constexpr std::string_view base64Prefix = "base64:";

        bool startsWithBase64Prefix (std::string_view name)
        {
            return name.substr (0, base64Prefix.size()) == base64Prefix;
        }
    }

    juce::ValueTree FlatXmlValueTree::fromXml (FlatXmlDocument::Element element)
    {
        if (! element)
            return {};

        auto tree = withPropertiesOf (element);
        appendChildrenOf (tree, element);
        return tree;
    }

    juce::ValueTree FlatXmlValueTree::withPropertiesOf (FlatXmlDocument::Element element)
    {
        juce::ValueTree tree (identifierOf (element.getTagName()));

        if (! setPropertiesFrom (tree, element))
            tree = fromXmlThroughTheParser (element);

        return tree;
    }

    // Each child joins its parent before its own children join it. A tree
    // that joins a parent tells every tree of its branch that its parent
    // changed, so a branch made whole and then joined would be told once
    // per level above it: on a document of thousands of slices that
    // telling was a fifth of the load.
    void FlatXmlValueTree::appendChildrenOf (juce::ValueTree& tree, FlatXmlDocument::Element element)
    {
        // Text is not kept in the flat document; fromXml drops it too.
        for (auto child : element.getChildElements())
        {
            auto childTree = withPropertiesOf (child);
            tree.appendChild (childTree, nullptr);
            appendChildrenOf (childTree, child);
        }
    }

    // False, with the tree left part-done, for an element setProperty cannot
    // give the framework's properties to: one whose attributes name the same
    // property twice (kept twice by the framework), or an empty name.
    bool FlatXmlValueTree::setPropertiesFrom (juce::ValueTree& tree, FlatXmlDocument::Element element)
    {
        for (int i = 0, count = element.getNumAttributes(); i < count; ++i)
        {
            auto attribute = element.getAttribute (i);
            auto name = attribute.getName();
            juce::var value;

            if (startsWithBase64Prefix (name))
            {
                juce::MemoryBlock data;

                if (data.fromBase64Encoding (attribute.getValue()))
                {
                    name.remove_prefix (base64Prefix.size());
                    value = juce::var (data);
                }
            }

            if (value.isVoid())
                value = attribute.getValue();

            if (name.empty())
                return false;

            auto identifier = identifierOf (name);

            if (tree.hasProperty (identifier))
                return false;

            tree.setProperty (identifier, value, nullptr);
        }

        return true;
    }

    // The rare odd element goes through the framework itself: its start tag,
    // written again from the attributes' text, is parsed and converted alone.
    juce::ValueTree FlatXmlValueTree::fromXmlThroughTheParser (FlatXmlDocument::Element element)
    {
        auto toString = [] (std::string_view text) { return juce::String::fromUTF8 (text.data(), (int) text.size()); };

        juce::String startTag;
        startTag << "<" << toString (element.getTagName());

        for (int i = 0, count = element.getNumAttributes(); i < count; ++i)
        {
            auto attribute = element.getAttribute (i);
            auto raw = attribute.getRawValue();

            // The raw value was quoted once, so it holds at most the other quote.
            auto quote = raw.find ('"') == std::string_view::npos ? "\"" : "'";
            startTag << " " << toString (attribute.getName()) << "=" << quote << toString (raw) << quote;
        }

        startTag << "/>";

        if (auto xml = juce::parseXML (startTag))
            return juce::ValueTree::fromXml (*xml);

        jassertfalse;   // the structure check accepted these attributes
        return {};
    }
}
