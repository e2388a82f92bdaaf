#pragma once

#include <juce_core/juce_core.h>

#include <string>

#include <sys/stat.h>

// Files that once crashed or froze the program's readers.
namespace HostileFiles
{
    // Far deeper than the stack of any thread holds for JUCE's recursive parser.
    constexpr int crashingDepth = 300000;

    // `open`, then `depth` times "<a>", then `close`: never closed, so only the
    // nesting matters, and the file ends before the parser could finish anyway.
    inline juce::String deeplyNested (const std::string& open, int depth = crashingDepth, const std::string& close = {})
    {
        std::string text (open);
        text.reserve (open.size() + (size_t) depth * 3 + close.size());

        for (int i = 0; i < depth; ++i)
            text += "<a>";

        return juce::String (text + close);
    }

    // The same nesting behind a quote the parser does not treat as one: it
    // reports an error at the quote but reads on into the elements after it.
    inline juce::String nestedBehindAStrayQuote (const std::string& rootTag, int depth = crashingDepth)
    {
        return deeplyNested ("<" + rootTag + "><b \"", depth, "\"/></" + rootTag + ">");
    }

    // The same nesting hidden in an entity name: the parser reads an unknown
    // entity's name back as text and parses it as markup when it starts with '<'.
    inline juce::String nestedInAnEntityName (const std::string& rootTag, int depth = crashingDepth)
    {
        return deeplyNested ("<" + rootTag + ">&", depth, ";</" + rootTag + ">");
    }

    // A FIFO at the file's place (nothing ever writes to it).
    inline bool makeFifo (const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        return ::mkfifo (file.getFullPathName().toRawUTF8(), 0600) == 0;
    }

    // A symbolic link at the file's place to a device that never ends.
    inline bool linkToDevZero (const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        return juce::File ("/dev/zero").createSymbolicLink (file, true);
    }
}
