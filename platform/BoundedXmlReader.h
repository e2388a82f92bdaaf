#pragma once

#include "platform/FlatXmlDocument.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace platform
{
    // The one way the program reads an XML file from disk: documents, the
    // preferences, input presets and Arena's setup files all come through here.
    //
    // JUCE's XML parser recurses once per nesting level and builds whatever a
    // file describes, so a hostile or damaged file could overflow the stack,
    // block on a device, or fill memory. This reader opens only regular files
    // (a FIFO or device never blocks it), reads at most maxFileBytes, and
    // checks the whole text before the parser sees it: well-formed nesting no
    // deeper than maxDepth, quoted attribute values, comments, CDATA and
    // processing instructions stepped over exactly as the parser steps over
    // them, only the predefined and numeric entities, and no DOCTYPE. Files the
    // parser would accept although they are cut short (an unclosed element, a
    // closing tag without its '>') are refused too, as is any text the parser
    // reports an error for. A refused file gives no element; the caller treats
    // it like a missing or unreadable one.
    //
    // A file is UTF-16 after its byte-order mark, UTF-8 when it is UTF-8 in
    // the strict sense, and Windows-1252 otherwise: the framework's looser
    // test for UTF-8 would keep bytes its parser steps through differently
    // from the check (and can go round in circles on).
    class BoundedXmlReader
    {
    public:
        // Arena's setup files are a few megabytes at most, documents and
        // presets less; 64 MiB leaves room for very large shows.
        static constexpr juce::int64 maxFileBytes = 64 * 1024 * 1024;

        // Documents nest about eight elements deep, Arena's setups about
        // twelve. 256 levels cost the parser and the value trees built from
        // the result a few hundred kilobytes of stack at most.
        static constexpr int maxDepth = 256;

        // The file's root element, or null when the file cannot be used; then
        // `whyRefused`, when given, says why.
        static std::unique_ptr<juce::XmlElement> read (const juce::File& file, juce::String* whyRefused = nullptr);

        // The same checks for a text already in memory.
        static std::unique_ptr<juce::XmlElement> parse (const juce::String& text, juce::String* whyRefused = nullptr);

        // The same file, the same checks and the same elements and attributes
        // as read() gives, as a read-only FlatXmlDocument: several times
        // faster for a large file that is only looked at. Null exactly when
        // read() gives null.
        static std::unique_ptr<FlatXmlDocument> readFlat (const juce::File& file, juce::String* whyRefused = nullptr);

        // The same for a text already in memory, as parse() takes it.
        static std::unique_ptr<FlatXmlDocument> parseFlat (const juce::String& text, juce::String* whyRefused = nullptr);
        // The same for a file's bytes read beforehand with readRegularFile, so
        // that the file is opened on one thread and parsed on another.
        static std::unique_ptr<FlatXmlDocument> parseFlatFile (juce::MemoryBlock content, juce::String* whyRefused = nullptr);

        // Reads a regular file of at most maxBytes without blocking on
        // anything else; false (with the reason) for a FIFO, a device, a
        // folder, a missing file or a file that is too large.
        static bool readRegularFile (const juce::File& file, juce::int64 maxBytes,
                                     juce::MemoryBlock& content, juce::String& whyRefused);

        // Empty when the text may be handed to the parser, else the reason.
        static juce::String checkStructure (const juce::String& text, int depthLimit = maxDepth);
    };
}
