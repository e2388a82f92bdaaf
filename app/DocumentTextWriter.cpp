#include "app/DocumentTextWriter.h"

#include <string>

// Each element of the text stands on lines of its own, indented by its depth,
// and its lines depend on nothing but its own content and that depth. So the
// document's text can be put together from the texts of its parts, each
// written once by the framework's own writer inside plain wrapper elements
// whose lines are known and cut off again.
namespace
{
    constexpr const char* lineEnd = "\r\n";

    std::string spaces (int depth)
    {
        return std::string ((size_t) (2 * depth), ' ');
    }

    std::string textOf (const juce::XmlElement& element)
    {
        juce::MemoryOutputStream out;
        element.writeTo (out, DocumentTextWriter::documentFormat());
        return { static_cast<const char*> (out.getData()), out.getDataSize() };
    }

    std::unique_ptr<juce::XmlElement> shallowElement (const juce::Identifier& type, const juce::NamedValueSet& properties)
    {
        auto element = std::make_unique<juce::XmlElement> (type);
        properties.copyToXmlAttributes (*element);
        return element;
    }

    // The element's lines as they stand at that depth below the root, from
    // its indentation to its last character, without the line end after it.
    // Empty should the framework's lines ever not be as expected.
    std::string textAtDepth (std::unique_ptr<juce::XmlElement> element, int depth)
    {
        std::string prefix, suffix;

        for (int level = 0; level < depth; ++level)
        {
            prefix += spaces (level) + "<w>" + lineEnd;
            suffix = lineEnd + spaces (level) + "</w>" + suffix;
        }

        suffix += lineEnd;

        for (int level = 0; level < depth; ++level)
        {
            auto wrapper = std::make_unique<juce::XmlElement> ("w");
            wrapper->addChildElement (element.release());
            element = std::move (wrapper);
        }

        auto text = textOf (*element);

        if (text.size() < prefix.size() + suffix.size()
            || text.compare (0, prefix.size(), prefix) != 0
            || text.compare (text.size() - suffix.size(), suffix.size(), suffix) != 0)
        {
            jassertfalse;
            return {};
        }

        return text.substr (prefix.size(), text.size() - prefix.size() - suffix.size());
    }

    // The opening and closing lines of an element with children, at a depth.
    struct Tags
    {
        std::string opening, closing;
        bool valid = false;
    };

    Tags tagsAtDepth (const juce::Identifier& type, const juce::NamedValueSet& properties, int depth)
    {
        auto element = shallowElement (type, properties);
        element->addChildElement (new juce::XmlElement ("d"));
        auto text = textAtDepth (std::move (element), depth);

        auto marker = lineEnd + spaces (depth + 1) + "<d/>" + lineEnd;
        auto at = text.find (marker);

        if (at == std::string::npos)
            return {};

        return { text.substr (0, at), text.substr (at + marker.size()), true };
    }

    void append (juce::MemoryOutputStream& out, const std::string& text)
    {
        out.write (text.data(), text.size());
    }
}

juce::XmlElement::TextFormat DocumentTextWriter::documentFormat()
{
    auto format = juce::XmlElement::TextFormat().withoutHeader();
    format.lineWrapLength = 60;
    format.newLineChars = lineEnd;
    return format;
}

juce::MemoryBlock DocumentTextWriter::write (const DocumentSnapshot& snapshot)
{
    // The text of every part named, received now or kept from before.
    std::unordered_map<int, juce::MemoryBlock> nowKept;

    for (auto& child : snapshot.children)
    {
        for (auto& part : child.parts)
        {
            if (part.copy.isValid())
            {
                auto text = textAtDepth (part.copy.createXml(), 2);

                if (text.empty())
                {
                    partTexts.clear();
                    return {};
                }

                nowKept[part.number] = juce::MemoryBlock (text.data(), text.size());
                continue;
            }

            auto found = partTexts.find (part.number);

            if (found == partTexts.end())
            {
                jassertfalse;
                partTexts.clear();
                return {};
            }

            nowKept[part.number] = std::move (found->second);
        }
    }

    partTexts = std::move (nowKept);

    // The text runs to megabytes on a show's stage: it is written straight
    // into the block returned, with room for as much as the last text took,
    // rather than into a stream of its own and then copied.
    juce::MemoryBlock text;

    {
        juce::MemoryOutputStream out (text, false);
        out.preallocate (lastSize);

        if (! writeText (snapshot, out))
            return {};

        lastSize = out.getDataSize();
    }

    return text;
}

bool DocumentTextWriter::writeText (const DocumentSnapshot& snapshot, juce::MemoryOutputStream& out)
{
    if (snapshot.children.empty())
    {
        auto text = textAtDepth (shallowElement (snapshot.rootType, snapshot.rootProperties), 0);

        if (text.empty())
            return false;

        append (out, text);
        out << lineEnd;
        return true;
    }

    auto root = tagsAtDepth (snapshot.rootType, snapshot.rootProperties, 0);

    if (! root.valid)
        return false;

    append (out, root.opening);

    for (auto& child : snapshot.children)
    {
        out << lineEnd;

        if (child.parts.empty())
        {
            auto text = textAtDepth (shallowElement (child.type, child.properties), 1);

            if (text.empty())
                return false;

            append (out, text);
            continue;
        }

        auto tags = tagsAtDepth (child.type, child.properties, 1);

        if (! tags.valid)
            return false;

        append (out, tags.opening);

        for (auto& part : child.parts)
        {
            out << lineEnd;
            auto& text = partTexts[part.number];
            out.write (text.getData(), text.getSize());
        }

        out << lineEnd;
        append (out, tags.closing);
    }

    out << lineEnd;
    append (out, root.closing);
    out << lineEnd;
    return true;
}
