#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <string_view>
#include <vector>

namespace platform
{
    // An XML document kept as it was written, for readers that only look:
    // the elements and their attributes are two flat arrays pointing into the
    // text, and an attribute value is decoded only when someone asks for it.
    // Reading a large file this way costs a fraction of building the
    // juce::XmlElement tree, which makes a string, a pooled name and an
    // allocation for every tag and attribute.
    //
    // BoundedXmlReader builds it from a text its structure check accepted, and
    // for such a text it holds exactly what juce::XmlDocument would make of
    // it: the same elements in the same order, each with the same attributes
    // in the same order, and the same values once decoded. Text, comments,
    // CDATA and processing instructions are not kept.
    class FlatXmlDocument
    {
    public:
        // Where a name or value lies in the text: offsets keep the records
        // small, as a large setup has a hundred thousand of them.
        struct AttributeRecord
        {
            static constexpr juce::uint32 entityFlag = 0x80000000u, lengthMask = 0x7fffffffu;

            juce::uint32 nameOffset, nameLength, valueOffset, valueLengthAndFlag;
        };

        // One attribute, or none (what a search did not find).
        class Attribute
        {
        public:
            Attribute() noexcept = default;
            Attribute (const char* documentText, const AttributeRecord& where) noexcept  : text (documentText), record (where) {}

            explicit operator bool() const noexcept             { return text != nullptr; }

            std::string_view getName() const noexcept           { return { text + record.nameOffset, record.nameLength }; }

            // The value as written between the quotes, entities not decoded.
            std::string_view getRawValue() const noexcept
            {
                return { text + record.valueOffset, record.valueLengthAndFlag & AttributeRecord::lengthMask };
            }

            bool holdsEntities() const noexcept                 { return (record.valueLengthAndFlag & AttributeRecord::entityFlag) != 0; }

            // The value with its entities decoded, as juce::XmlElement gives it.
            juce::String getValue() const;

            // getValue() == text, without making a string when no entity needs decoding.
            bool valueEquals (std::string_view text) const;

            // The number readDouble reads from getValue().
            double getDoubleValue() const;

            // Calls read with a juce::CharPointer_UTF8 to the decoded value and
            // returns what it returns. The characters end with the value's
            // closing quote, not with a 0: read must stop at the first
            // character that cannot belong to what it reads.
            template <typename Reader>
            auto readCharacters (Reader&& read) const
            {
                if (! holdsEntities())
                    return read (juce::CharPointer_UTF8 (text + record.valueOffset));

                auto decoded = getValue();
                return read (decoded.getCharPointer());
            }

        private:
            const char* text = nullptr;
            AttributeRecord record {};
        };

        class Element;

        // The child elements of one element, in document order.
        class ChildElements
        {
        public:
            class Iterator
            {
            public:
                Element operator*() const noexcept              { return { document, index }; }
                Iterator& operator++() noexcept                 { index = document->elements[index].end; return *this; }
                bool operator!= (const Iterator& other) const noexcept { return index != other.index; }

            private:
                friend class ChildElements;
                Iterator (const FlatXmlDocument* d, juce::uint32 i) noexcept  : document (d), index (i) {}

                const FlatXmlDocument* document;
                juce::uint32 index;
            };

            Iterator begin() const noexcept                     { return { document, first }; }
            Iterator end() const noexcept                       { return { document, last }; }

        private:
            friend class Element;
            ChildElements (const FlatXmlDocument* d, juce::uint32 f, juce::uint32 l) noexcept  : document (d), first (f), last (l) {}

            const FlatXmlDocument* document;
            juce::uint32 first, last;
        };

        // One element, or none (a default-made one, or what a search did not find).
        class Element
        {
        public:
            Element() noexcept = default;
            Element (const FlatXmlDocument* d, juce::uint32 i) noexcept  : document (d), index (i) {}

            explicit operator bool() const noexcept             { return document != nullptr; }

            std::string_view getTagName() const noexcept;

            // The first attribute of that name, or none.
            Attribute findAttribute (std::string_view name) const noexcept;

            bool hasAttribute (std::string_view name) const noexcept  { return (bool) findAttribute (name); }

            // All attributes in the order written, duplicates included.
            int getNumAttributes() const noexcept;
            Attribute getAttribute (int index) const noexcept;

            // As juce::XmlElement::getStringAttribute.
            juce::String getStringAttribute (std::string_view name, const juce::String& defaultValue = {}) const;

            // None when there is no child element; no children for none.
            Element getFirstChildElement() const noexcept;
            ChildElements getChildElements() const noexcept;

        private:
            const FlatXmlDocument* document = nullptr;
            juce::uint32 index = 0;
        };

        // The number juce::String::getDoubleValue reads from the text, without
        // its fault: an exponent of more than nine digits (after leading
        // zeros) overflows the framework's int, so it reads as 999999999 with
        // its sign, which gives the infinity or zero the framework gives for
        // any exponent beyond a double's range.
        static double readDouble (juce::CharPointer_UTF8 text);

        Element getDocumentElement() const noexcept             { return elements.empty() ? Element() : Element (this, 0); }

        //==============================================================================
        // Filled in by the structure check as it walks the text, which must stay
        // unchanged (and owned by the document) while the document lives.
        class Builder
        {
        public:
            // Makes room for as many elements and attributes as the first
            // textLength bytes of the text can hold.
            Builder (FlatXmlDocument& d, size_t textLength);

            void openElement (std::string_view tagName);
            void addAttribute (std::string_view name, std::string_view rawValue, bool holdsEntity);

            // After the element's closing tag, or its "/>".
            void closeElement();

        private:
            juce::uint32 offsetOf (const char* position) const noexcept;

            FlatXmlDocument& document;
            std::vector<juce::uint32> openElements;
        };

        // The text the elements point into; the document keeps it alive.
        explicit FlatXmlDocument (juce::MemoryBlock textWithTerminatingZero) noexcept  : text (std::move (textWithTerminatingZero)) {}

        const char* getText() const noexcept                    { return static_cast<const char*> (text.getData()); }

    private:
        struct ElementRecord
        {
            juce::uint32 tagNameOffset, tagNameLength;
            juce::uint32 firstAttribute, attributeCount;
            juce::uint32 end;   // one past the element's last descendant
        };

        juce::MemoryBlock text;
        std::vector<ElementRecord> elements;
        std::vector<AttributeRecord> attributes;
    };
}
