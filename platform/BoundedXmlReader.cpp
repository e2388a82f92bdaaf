#include "platform/BoundedXmlReader.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
namespace
{
    bool isSpace (char c)       { return c == ' ' || (c >= 9 && c <= 13); }
    bool isDigit (char c)       { return c >= '0' && c <= '9'; }

    bool isNameChar (char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit (c)
            || c == '_' || c == '-' || c == ':' || c == '.';
    }

    int hexValue (char c)
    {
        if (isDigit (c))            return c - '0';
        if (c >= 'a' && c <= 'f')   return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')   return c - 'A' + 10;
        return -1;
    }

    bool startsWith (const char* p, std::string_view prefix)
    {
        return std::strncmp (p, prefix.data(), prefix.size()) == 0;
    }

    // The number of plain characters (below 0x80, not 0) the bytes start
    // with. Setups and documents are nearly all such characters, so they are
    // stepped over eight at a time.
    size_t plainPrefixLength (const juce::uint8* from, const juce::uint8* end)
    {
        constexpr std::uint64_t ones = 0x0101010101010101ull, highBits = 0x8080808080808080ull;
        auto* p = from;

        for (; end - p >= 8; p += 8)
        {
            std::uint64_t word;
            std::memcpy (&word, p, sizeof (word));

            // A high bit set, or a byte of 0 (the classic test for one).
            if ((word & highBits) != 0 || ((word - ones) & ~word & highBits) != 0)
                break;
        }

        while (p != end && *p != 0 && *p < 0x80)
            ++p;

        return (size_t) (p - from);
    }

    // True when the bytes up to the first 0 (or the end) are UTF-8 in the
    // strict sense: every character of several bytes is a lead byte followed
    // by as many continuation bytes as it says, and no overlong form of a
    // shorter one. The framework's own test lets through a lead byte followed
    // by plain characters, which its parser then steps over while this walk
    // does not: the two would part ways on where the markup is, and the parser
    // can even go round in circles.
    bool isStrictUtf8 (const juce::uint8* p, const juce::uint8* end)
    {
        while (p != end && *p != 0)
        {
            const auto lead = *p++;

            if (lead < 0x80)
            {
                p += plainPrefixLength (p, end);
                continue;
            }

            if (lead < 0xc2 || lead > 0xf4)
                return false;

            const int extra = lead < 0xe0 ? 1 : (lead < 0xf0 ? 2 : 3);

            if (end - p < extra || (lead == 0xe0 && *p < 0xa0) || (lead == 0xf0 && *p < 0x90))
                return false;

            for (int i = 0; i < extra; ++i, ++p)
                if ((*p & 0xc0) != 0x80)
                    return false;
        }

        return true;
    }

    bool isStrictUtf8 (const char* text)
    {
        auto* bytes = reinterpret_cast<const juce::uint8*> (text);
        return isStrictUtf8 (bytes, bytes + std::strlen (text));
    }

    //==============================================================================
    // Walks an XML text the way JUCE's parser does, without building anything
    // and without recursion, and accepts only a strict subset of what the
    // parser takes: for every text accepted here the parser follows the same
    // path, so the nesting counted here is the depth of its recursion. Where
    // the parser would go on after a fault (and recurse into what follows),
    // the walk stops and refuses the text.
    class StructureWalk
    {
    public:
        StructureWalk (const char* textToWalk, int limit, FlatXmlDocument::Builder* recorder = nullptr)
            : p (textToWalk), depthLimit (limit), builder (recorder) {}

        juce::String run()
        {
            if (*p == 0)
                return "the file is empty";

            if (! isStrictUtf8 (p))
                return "the text is not UTF-8";

            walkDocument();
            return problem;
        }

    private:
        const char* p;
        const int depthLimit;
        FlatXmlDocument::Builder* const builder;   // told of every element and attribute, when given
        std::vector<std::string_view> openElements;
        juce::String problem;

        bool fail (const char* reason)
        {
            if (problem.isEmpty())
                problem = reason;

            return false;
        }

        void skipSpaces()
        {
            while (isSpace (*p))
                ++p;
        }

        // Comments, CDATA and processing instructions end at the first
        // terminator after their opening, as the parser searches for it.
        bool skipPast (size_t openingLength, const char* terminator, const char* whatIsOpen)
        {
            auto* end = std::strstr (p + openingLength, terminator);

            if (end == nullptr)
                return fail (whatIsOpen);

            p = end + std::strlen (terminator);
            return true;
        }

        // White space, comments and processing instructions before the root.
        bool skipProlog()
        {
            for (;;)
            {
                skipSpaces();

                if (startsWith (p, "<!--"))
                {
                    if (! skipPast (4, "-->", "a comment is not closed"))
                        return false;
                }
                else if (startsWith (p, "<?"))
                {
                    if (! skipPast (2, "?>", "a processing instruction is not closed"))
                        return false;
                }
                else
                {
                    return true;
                }
            }
        }

        std::string_view readName()
        {
            auto* start = p;

            while (isNameChar (*p))
                ++p;

            return { start, (size_t) (p - start) };
        }

        // Only the five predefined entities (in any letter case, as the parser
        // matches them) and well-formed numeric references. Any other name
        // would make the parser look it up, and an unknown one comes back as
        // its own text, which the parser then reads as markup.
        bool readEntity()
        {
            ++p;

            for (std::string_view known : { "amp;", "quot;", "apos;", "lt;", "gt;" })
            {
                if (::strncasecmp (p, known.data(), known.size()) == 0)
                {
                    p += known.size();
                    return true;
                }
            }

            if (*p != '#')
                return fail ("the text uses an entity other than the predefined ones");

            ++p;
            const bool hex = (*p == 'x' || *p == 'X');
            const int maxDigits = hex ? 8 : 12;

            if (hex)
                ++p;

            juce::uint64 code = 0;
            int digits = 0;

            for (; *p != ';'; ++p, ++digits)
            {
                const int digit = hex ? hexValue (*p) : (isDigit (*p) ? *p - '0' : -1);

                if (digit < 0 || digits >= maxDigits)
                    return fail ("a character reference is malformed");

                code = code * (hex ? 16u : 10u) + (juce::uint64) digit;
            }

            ++p;

            if (digits == 0 || code == 0 || code > 0x10ffff)
                return fail ("a character reference is malformed");

            return true;
        }

        // At the opening quote; on success `value` is what lies between the quotes.
        bool readQuotedValue (std::string_view& value, bool& holdsEntity)
        {
            const char quote = *p++;
            const char* start = p;
            holdsEntity = false;

            for (;;)
            {
                if (*p == quote)
                {
                    value = { start, (size_t) (p - start) };
                    ++p;
                    return true;
                }

                if (*p == 0)
                    return fail ("an attribute value is not closed");

                if (*p == '&')
                {
                    holdsEntity = true;

                    if (! readEntity())
                        return false;
                }
                else
                {
                    ++p;
                }
            }
        }

        // At '<' followed by a name: the opening tag with its attributes.
        bool readOpeningTag()
        {
            if ((int) openElements.size() >= depthLimit)
                return fail ("the elements are nested too deeply");

            ++p;
            const auto name = readName();

            if (name.empty())
                return fail ("a tag has no name");

            if (builder != nullptr)
                builder->openElement (name);

            for (;;)
            {
                skipSpaces();

                if (p[0] == '/' && p[1] == '>')
                {
                    p += 2;

                    if (builder != nullptr)
                        builder->closeElement();

                    return true;
                }

                if (*p == '>')
                {
                    ++p;
                    openElements.push_back (name);
                    return true;
                }

                if (*p == 0)
                    return fail ("a tag is not closed");

                const auto attributeName = readName();

                if (attributeName.empty())
                    return fail ("a tag holds a character that is neither an attribute nor its end");

                skipSpaces();

                if (*p != '=')
                    return fail ("an attribute has no value");

                ++p;
                skipSpaces();

                if (*p != '"' && *p != '\'')
                    return fail ("an attribute value is not quoted");

                std::string_view value;
                bool holdsEntity = false;

                if (! readQuotedValue (value, holdsEntity))
                    return false;

                if (builder != nullptr)
                    builder->addAttribute (attributeName, value, holdsEntity);
            }
        }

        // At "</": the closing tag of the innermost open element, complete
        // with its '>'. Arena's tags match in any letter case.
        bool readClosingTag()
        {
            p += 2;
            const auto name = readName();
            const auto open = openElements.back();

            if (name.size() != open.size() || ::strncasecmp (name.data(), open.data(), name.size()) != 0)
                return fail ("a closing tag does not match the open element");

            skipSpaces();

            if (*p != '>')
                return fail ("a closing tag is not complete");

            ++p;
            openElements.pop_back();

            if (builder != nullptr)
                builder->closeElement();

            return true;
        }

        // Inside an element the parser steps over a processing instruction
        // together with the white space and comments around it, and then, when
        // text follows, goes back to the instruction to read that text as
        // characters, stops at its '<' at once and starts again: for ever.
        // So an instruction is taken only where markup follows it.
        bool skipProcessingInstructionInContent()
        {
            if (! skipPast (2, "?>", "a processing instruction is not closed"))
                return false;

            for (const char* next = p;;)
            {
                while (isSpace (*next))
                    ++next;

                const char* end = nullptr;

                if (startsWith (next, "<!--"))      end = std::strstr (next + 4, "-->");
                else if (startsWith (next, "<?"))   end = std::strstr (next + 2, "?>");
                else if (*next == '<')              return true;
                else                                return fail ("text follows a processing instruction inside an element");

                if (end == nullptr)
                    return true;    // the walk itself refuses what is not closed

                next = end + (next[1] == '!' ? 3 : 2);
            }
        }

        bool walkContent()
        {
            while (! openElements.empty())
            {
                const char c = *p;

                if (c == 0)
                    return fail ("an element is not closed");

                if (c == '&')
                {
                    if (! readEntity())
                        return false;

                    continue;
                }

                if (c != '<')
                {
                    ++p;
                    continue;
                }

                bool ok = true;

                if (startsWith (p, "<!--"))             ok = skipPast (4, "-->", "a comment is not closed");
                else if (startsWith (p, "<![CDATA["))   ok = skipPast (9, "]]>", "a CDATA section is not closed");
                else if (p[1] == '?')                   ok = skipProcessingInstructionInContent();
                else if (p[1] == '/')                   ok = readClosingTag();
                else if (isNameChar (p[1]))             ok = readOpeningTag();
                else                                    ok = fail ("the text holds markup the parser would not read as an element");

                if (! ok)
                    return false;
            }

            return true;
        }

        bool walkDocument()
        {
            if (! skipProlog())
                return false;

            if (startsWith (p, "<!"))
                return fail ("the text holds a declaration (DOCTYPE or ENTITY)");

            if (p[0] != '<' || ! isNameChar (p[1]))
                return fail ("the text holds no element");

            // What follows the root element is never read.
            return readOpeningTag() && walkContent();
        }
    };

    // What the structure check refuses, the flat document refuses too: it is
    // built by the same walk over the same text.
    std::unique_ptr<FlatXmlDocument> walkIntoFlatDocument (juce::MemoryBlock textWithTerminatingZero, juce::String* whyRefused)
    {
        const auto length = textWithTerminatingZero.getSize();
        auto document = std::make_unique<FlatXmlDocument> (std::move (textWithTerminatingZero));
        FlatXmlDocument::Builder builder (*document, length);
        auto problem = StructureWalk (document->getText(), BoundedXmlReader::maxDepth, &builder).run();

        if (problem.isEmpty())
            return document;

        if (whyRefused != nullptr)
            *whyRefused = problem;

        return {};
    }

    std::unique_ptr<FlatXmlDocument> flatDocumentOf (const juce::String& text, juce::String* whyRefused)
    {
        auto* characters = text.toRawUTF8();
        return walkIntoFlatDocument ({ characters, std::strlen (characters) + 1 }, whyRefused);
    }

    bool startsWithUtf16ByteOrderMark (const juce::MemoryBlock& content)
    {
        auto* bytes = static_cast<const juce::uint8*> (content.getData());
        return content.getSize() >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (bytes)
                                           || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (bytes));
    }

    size_t utf8ByteOrderMarkLength (const juce::MemoryBlock& content)
    {
        return content.getSize() >= 3 && juce::CharPointer_UTF8::isByteOrderMark (content.getData()) ? 3 : 0;
    }

    // UTF-8 as the framework's test sees it (no surrogates, nothing beyond
    // the last code point) and in the strict sense too.
    bool holdsStrictUtf8 (const juce::MemoryBlock& content, size_t from)
    {
        auto* bytes = static_cast<const juce::uint8*> (content.getData());
        auto* end = bytes + content.getSize();

        // The framework's test steps over plain characters one by one, and
        // they cannot change its answer: it starts after them.
        auto* rest = bytes + from + plainPrefixLength (bytes + from, end);
        return juce::CharPointer_UTF8::isValidString (reinterpret_cast<const char*> (rest), (int) (end - rest))
            && isStrictUtf8 (rest, end);
    }

    // A file's characters: UTF-16 after its byte-order mark, else UTF-8 (less
    // a byte-order mark) when it is UTF-8 in the strict sense, else Windows
    // code page 1252, as juce::String::createStringFromData decides, except
    // that its looser test for UTF-8 would keep bytes its own parser then
    // misreads.
    juce::String textOfFile (const juce::MemoryBlock& content)
    {
        const auto size = content.getSize();

        if (size < 2 || startsWithUtf16ByteOrderMark (content) || size > (size_t) std::numeric_limits<int>::max())
            return juce::String::createStringFromData (content.getData(), (int) size);

        const auto start = utf8ByteOrderMarkLength (content);
        auto* bytes = static_cast<const char*> (content.getData()) + start;

        if (holdsStrictUtf8 (content, start))
            return juce::String (juce::CharPointer_UTF8 (bytes), juce::CharPointer_UTF8 (bytes + (size - start)));

        juce::HeapBlock<juce::juce_wchar> characters (size - start + 1);

        for (size_t i = 0; i < size - start; ++i)
            characters[i] = juce::CharacterFunctions::getUnicodeCharFromWindows1252Codepage ((juce::uint8) bytes[i]);

        characters[size - start] = 0;
        return juce::String (juce::CharPointer_UTF32 (characters));
    }

    // A file in strict UTF-8 (the usual case) is walked where it was read,
    // less a byte-order mark; textOfFile would make a string of the same bytes.
    std::unique_ptr<FlatXmlDocument> flatDocumentOfFile (juce::MemoryBlock content, juce::String* whyRefused)
    {
        const auto start = utf8ByteOrderMarkLength (content);

        if (content.getSize() < 2 || startsWithUtf16ByteOrderMark (content)
             || content.getSize() > (size_t) std::numeric_limits<int>::max() || ! holdsStrictUtf8 (content, start))
            return flatDocumentOf (textOfFile (content), whyRefused);

        if (start > 0)
            content.removeSection (0, start);

        const char zero = 0;
        content.append (&zero, 1);
        return walkIntoFlatDocument (std::move (content), whyRefused);
    }

    juce::String describeErrno (const char* what)
    {
        return juce::String (what) + ": " + juce::String::fromUTF8 (std::strerror (errno));
    }
}

//==============================================================================
bool BoundedXmlReader::readRegularFile (const juce::File& file, juce::int64 maxBytes,
                                        juce::MemoryBlock& content, juce::String& whyRefused)
{
    content.reset();
    const auto path = file.getFullPathName();

    if (path.isEmpty())
    {
        whyRefused = "no file was named";
        return false;
    }

    // Checked before opening, so a device is never opened at all, and again on
    // the open descriptor, in case the path was replaced in between. Opening
    // without blocking keeps a FIFO from stopping the caller until a writer
    // comes.
    struct stat info {};

    if (::stat (path.toRawUTF8(), &info) != 0)
    {
        whyRefused = describeErrno ("it cannot be found");
        return false;
    }

    if (! S_ISREG (info.st_mode))
    {
        whyRefused = "it is not a regular file";
        return false;
    }

    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);

    if (fd < 0)
    {
        whyRefused = describeErrno ("it cannot be opened");
        return false;
    }

    auto refuse = [fd, &whyRefused, &content] (const juce::String& reason)
    {
        ::close (fd);
        content.reset();
        whyRefused = reason;
        return false;
    };

    if (::fstat (fd, &info) != 0)
        return refuse (describeErrno ("it cannot be examined"));

    if (! S_ISREG (info.st_mode))
        return refuse ("it is not a regular file");

    if (info.st_size > maxBytes)
        return refuse ("it is larger than " + juce::File::descriptionOfSizeInBytes (maxBytes));

    // One byte more than allowed tells a file that grew past the limit.
    const auto capacity = (size_t) maxBytes + 1;
    content.setSize ((size_t) juce::jmin<juce::int64> (info.st_size + 1, (juce::int64) capacity));
    size_t total = 0;

    for (;;)
    {
        if (total == content.getSize())
        {
            if (total >= capacity)
                break;

            content.setSize (juce::jmin (capacity, juce::jmax<size_t> (total * 2, 4096)));
        }

        const auto n = ::read (fd, static_cast<char*> (content.getData()) + total, content.getSize() - total);

        if (n < 0 && errno == EINTR)
            continue;

        if (n < 0)
            return refuse (describeErrno ("it cannot be read"));

        if (n == 0)
            break;

        total += (size_t) n;
    }

    if (total > (size_t) maxBytes)
        return refuse ("it is larger than " + juce::File::descriptionOfSizeInBytes (maxBytes));

    ::close (fd);
    content.setSize (total);
    return true;
}

juce::String BoundedXmlReader::checkStructure (const juce::String& text, int depthLimit)
{
    return StructureWalk (text.toRawUTF8(), depthLimit).run();
}

std::unique_ptr<juce::XmlElement> BoundedXmlReader::parse (const juce::String& text, juce::String* whyRefused)
{
    auto problem = checkStructure (text);

    if (problem.isEmpty())
    {
        // The parser reads the very text that was checked.
        juce::XmlDocument document (text);
        auto root = document.getDocumentElement();

        if (root != nullptr && document.getLastParseError().isEmpty())
            return root;

        problem = "the XML parser refused it (" + document.getLastParseError() + ")";
    }

    if (whyRefused != nullptr)
        *whyRefused = problem;

    return {};
}

std::unique_ptr<juce::XmlElement> BoundedXmlReader::read (const juce::File& file, juce::String* whyRefused)
{
    juce::MemoryBlock content;
    juce::String problem;

    if (! readRegularFile (file, maxFileBytes, content, problem))
    {
        if (whyRefused != nullptr)
            *whyRefused = problem;

        return {};
    }

    // Byte-order marks and the text encoding are decided here, once, so the
    // check and the parser see the same characters.
    return parse (textOfFile (content), whyRefused);
}

std::unique_ptr<FlatXmlDocument> BoundedXmlReader::parseFlat (const juce::String& text, juce::String* whyRefused)
{
    return flatDocumentOf (text, whyRefused);
}

std::unique_ptr<FlatXmlDocument> BoundedXmlReader::parseFlatFile (juce::MemoryBlock content, juce::String* whyRefused)
{
    return flatDocumentOfFile (std::move (content), whyRefused);
}

std::unique_ptr<FlatXmlDocument> BoundedXmlReader::readFlat (const juce::File& file, juce::String* whyRefused)
{
    juce::MemoryBlock content;
    juce::String problem;

    if (! readRegularFile (file, maxFileBytes, content, problem))
    {
        if (whyRefused != nullptr)
            *whyRefused = problem;

        return {};
    }

    return flatDocumentOfFile (std::move (content), whyRefused);
}
}
