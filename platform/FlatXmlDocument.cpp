/*
 * Gives read access to a document held as its own text plus two record arrays, and fills those
 * arrays while the structure check walks the text. The Builder appends an element record on each
 * open tag and attribute records right behind it, and on close sets the element's end to the
 * current element count. An element's descendants are therefore the records between its index and
 * its end. Element and Attribute are light handles pairing a document or text pointer with a
 * record, and values are decoded from the raw text only when asked for.
 */
#include "platform/FlatXmlDocument.h"
#include "platform/PlainDecimal.h"

#include <charconv>
#include <string>
#include <strings.h>

namespace platform
{
namespace
{
    bool isDigit (char c)   { return c >= '0' && c <= '9'; }

    // The structure check lets through only the five predefined entities (in
    // any letter case) and numeric references of at most 8 hexadecimal or 12
    // decimal digits naming a code point; each becomes what the XML parser
    // makes of it. Returns the character after the entity's ';'.
    const char* appendEntity (const char* p, juce::String& result)
    {
        struct Named { std::string_view name; char character; };
        static constexpr Named named[] = { { "amp;", '&' }, { "quot;", '"' }, { "apos;", '\'' }, { "lt;", '<' }, { "gt;", '>' } };

        for (auto& entity : named)
        {
            // strncasecmp matches the name together with its ';' in any letter case, so "AMP;"
            // also gives '&'; p points just after the '&'.
            if (::strncasecmp (p, entity.name.data(), entity.name.size()) == 0)
            {
                result += entity.character;
                return p + entity.name.size();
            }
        }

        jassert (*p == '#');
        ++p;
        const bool hex = (*p == 'x' || *p == 'X');

        if (hex)
            ++p;

        juce::int64 code = 0;

        // No digit is checked here, as the structure check has already limited them; "#x2F;" gives
        // 2 * 16 + 15 = 47.
        for (; *p != ';'; ++p)
            code = hex ? (code << 4) | juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (juce::uint8) *p)
                       : code * 10 + (*p - '0');

        result << (juce::juce_wchar) code;
        return p + 1;
    }
}

//==============================================================================
juce::String FlatXmlDocument::Attribute::getValue() const
{
    const auto raw = getRawValue();
    const char* p = raw.data();
    const char* end = p + raw.size();

    // Without entities the raw bytes are the whole value, converted from UTF-8 in one step.
    if (! holdsEntities())
        return juce::String (juce::CharPointer_UTF8 (p), juce::CharPointer_UTF8 (end));

    juce::String result;

    while (p < end)
    {
        auto* run = p;

        // Each run up to the next '&' is copied at once, then the entity is decoded and the loop
        // goes on after its ';'.
        while (p < end && *p != '&')
            ++p;

        if (p > run)
            result.appendCharPointer (juce::CharPointer_UTF8 (run), juce::CharPointer_UTF8 (p));

        if (p < end)
            p = appendEntity (p + 1, result);
    }

    return result;
}

bool FlatXmlDocument::Attribute::valueEquals (std::string_view other) const
{
    // The text is strict UTF-8: the same characters are the same bytes.
    if (! holdsEntities())
        return getRawValue() == other;

    // With entities both sides are compared decoded, since "&amp;" and "&" then name the same
    // value.
    return getValue() == juce::String::fromUTF8 (other.data(), (int) other.size());
}

double FlatXmlDocument::Attribute::getDoubleValue() const
{
    if (holdsEntities())
        return readDouble (getValue().getCharPointer());

    const auto raw = getRawValue();

    // A plain decimal is read straight from the raw bytes; anything else goes through readDouble,
    // where the closing quote ends the number.
    if (auto plain = readPlainDecimal (raw.data(), raw.data() + raw.size()))
        return *plain;

    return readDouble (juce::CharPointer_UTF8 (raw.data()));
}

double FlatXmlDocument::readDouble (juce::CharPointer_UTF8 text)
{
    // Find the exponent's digits as the framework does: after white space, a
    // sign, digits with at most one point and an 'e'.
    auto* start = text.getAddress();
    auto* p = text.findEndOfWhitespace().getAddress();

    if (*p == '-' || *p == '+')
        ++p;

    bool pointFound = false;

    for (; isDigit (*p) || (*p == '.' && ! pointFound); ++p)
        pointFound = pointFound || *p == '.';

    // Without an exponent nothing can overflow, so the framework reads the text as it is.
    if (*p != 'e' && *p != 'E')
        return juce::CharacterFunctions::getDoubleValue (text);

    auto* exponentSign = p + 1;
    auto* digits = (*exponentSign == '-' || *exponentSign == '+') ? exponentSign + 1 : exponentSign;

    // Leading zeros are skipped so that "1e0000000005" counts as a single exponent digit.
    while (*digits == '0')
        ++digits;

    auto* end = digits;

    while (isDigit (*end))
        ++end;

    if (end - digits <= 9)
        return juce::CharacterFunctions::getDoubleValue (text);

    // Keeps everything up to the exponent's first significant digit and replaces the digits, so
    // "1e-1234567890" becomes "1e-999999999", which reads as 0.
    std::string saturated (start, digits);
    saturated += "999999999";
    return juce::CharacterFunctions::getDoubleValue (juce::CharPointer_UTF8 (saturated.c_str()));
}

//==============================================================================
std::string_view FlatXmlDocument::Element::getTagName() const noexcept
{
    // A default handle has no document and answers with empty values instead of indexing.
    if (document == nullptr)
        return {};

    auto& record = document->elements[index];
    return { document->getText() + record.tagNameOffset, record.tagNameLength };
}

FlatXmlDocument::Attribute FlatXmlDocument::Element::findAttribute (std::string_view name) const noexcept
{
    if (document == nullptr)
        return {};

    auto& element = document->elements[index];
    auto* text = document->getText();
    auto* record = document->attributes.data() + element.firstAttribute;

    // A linear search over the element's own contiguous records; the first match wins, as
    // duplicate names are kept.
    for (auto* end = record + element.attributeCount; record != end; ++record)
        if (std::string_view (text + record->nameOffset, record->nameLength) == name)
            return { text, *record };

    return {};
}

int FlatXmlDocument::Element::getNumAttributes() const noexcept
{
    return document != nullptr ? (int) document->elements[index].attributeCount : 0;
}

FlatXmlDocument::Attribute FlatXmlDocument::Element::getAttribute (int attributeIndex) const noexcept
{
    // Also refuses every index on an empty handle, where getNumAttributes gives 0.
    if (! juce::isPositiveAndBelow (attributeIndex, getNumAttributes()))
        return {};

    return { document->getText(), document->attributes[document->elements[index].firstAttribute + (juce::uint32) attributeIndex] };
}

juce::String FlatXmlDocument::Element::getStringAttribute (std::string_view name, const juce::String& defaultValue) const
{
    if (auto attribute = findAttribute (name))
        return attribute.getValue();

    return defaultValue;
}

FlatXmlDocument::Element FlatXmlDocument::Element::getFirstChildElement() const noexcept
{
    // Records are in document order, so a first child can only be the next record; a leaf at index
    // 3 has end 4 and gives none.
    if (document == nullptr || index + 1 >= document->elements[index].end)
        return {};

    return { document, index + 1 };
}

FlatXmlDocument::ChildElements FlatXmlDocument::Element::getChildElements() const noexcept
{
    if (document == nullptr)
        return { nullptr, 0, 0 };

    // Iteration starts at the next record and jumps to each child's end, stepping over
    // grandchildren.
    return { document, index + 1, document->elements[index].end };
}

//==============================================================================
//==============================================================================
FlatXmlDocument::Builder::Builder (FlatXmlDocument& d, size_t textLength)  : document (d)
{
    // Every element needs a '<' and every attribute a '=': counting them
    // makes room once, instead of copying the records as they grow.
    size_t lessThans = 0, equals = 0;

    for (auto* c = document.getText(), *end = c + textLength; c != end; ++c)
    {
        lessThans += (*c == '<') ? 1 : 0;
        equals += (*c == '=') ? 1 : 0;
    }

    document.elements.reserve (lessThans);
    document.attributes.reserve (equals);
}

void FlatXmlDocument::Builder::openElement (std::string_view tagName)
{
    // The stack of open elements tells addAttribute and closeElement which record to update.
    openElements.push_back ((juce::uint32) document.elements.size());
    document.elements.push_back ({ offsetOf (tagName.data()), (juce::uint32) tagName.size(),
                                   (juce::uint32) document.attributes.size(), 0, 0 });
}

void FlatXmlDocument::Builder::addAttribute (std::string_view name, std::string_view rawValue, bool holdsEntity)
{
    // The entity flag takes the length's top bit, so a value must stay shorter than 2^31 bytes.
    document.attributes.push_back ({ offsetOf (name.data()), (juce::uint32) name.size(), offsetOf (rawValue.data()),
                                     (juce::uint32) rawValue.size() | (holdsEntity ? AttributeRecord::entityFlag : 0u) });
    // Attributes must be added before the element's first child opens, so that they lie
    // contiguously from firstAttribute.
    ++document.elements[openElements.back()].attributeCount;
}

juce::uint32 FlatXmlDocument::Builder::offsetOf (const char* position) const noexcept
{
    return (juce::uint32) (position - document.getText());
}

void FlatXmlDocument::Builder::closeElement()
{
    // Every record made since this element opened is a descendant, so the count is one past the
    // last; an element opened at 2 with two leaf children gets end 5.
    document.elements[openElements.back()].end = (juce::uint32) document.elements.size();
    openElements.pop_back();
}
}
