#include "resolume/MappingDataWriter.h"

#include <cstring>

// The binary value-tree stream, as juce::ValueTree::writeToStream forms it:
// a node is its type as null-terminated UTF-8, the number of properties, for
// each its name and its value, the number of children and the children. A
// value is its size (marker included) as a compressed int, a marker byte
// (1 int32, 5 text, 6 int64) and the payload: little-endian numbers, or
// null-terminated UTF-8 text.
namespace
{
    constexpr char intMarker = 1, textMarker = 5, int64Marker = 6;

    // Bytes gathered before they go to the stream in one write.
    class Bytes
    {
    public:
        void add (const void* data, size_t size)
        {
            jassert (used + size <= sizeof (buffer));
            std::memcpy (buffer + used, data, size);
            used += size;
        }

        void add (char byte)                { buffer[used++] = byte; }

        // Null-terminated, as OutputStream::writeString writes it.
        void addName (const char* name)     { add (name, std::strlen (name) + 1); }

        // As OutputStream::writeCompressedInt: a byte count (its top bit
        // set for a negative value), then the magnitude's bytes, low first.
        void addCompressedInt (int value)
        {
            auto magnitude = value < 0 ? (unsigned int) -value : (unsigned int) value;
            char digits[4];
            char count = 0;

            while (magnitude > 0)
            {
                digits[(int) count++] = (char) (magnitude & 0xff);
                magnitude >>= 8;
            }

            add ((char) (value < 0 ? (count | 0x80) : count));
            add (digits, (size_t) count);
        }

        void addLittleEndian (juce::uint32 value)
        {
            auto v = juce::ByteOrder::swapIfBigEndian (value);
            add (&v, sizeof (v));
        }

        void addLittleEndian (juce::uint64 value)
        {
            auto v = juce::ByteOrder::swapIfBigEndian (value);
            add (&v, sizeof (v));
        }

        void writeTo (juce::OutputStream& out)  { out.write (buffer, used); used = 0; }

    private:
        char buffer[96];
        size_t used = 0;
    };

    void writeCompressedInt (juce::OutputStream& out, int value)
    {
        Bytes bytes;
        bytes.addCompressedInt (value);
        bytes.writeTo (out);
    }

    void writeName (juce::OutputStream& out, const char* name)
    {
        out.write (name, std::strlen (name) + 1);
    }

    void writeTextValue (juce::OutputStream& out, const juce::String& text)
    {
        auto size = text.getNumBytesAsUTF8() + 1;
        writeCompressedInt (out, (int) size + 1);
        out.writeByte (textMarker);
        out.write (text.toRawUTF8(), size);
    }

    // A child of one "point" text property: "vertex" or "uv".
    void writePointChild (juce::OutputStream& out, const char* type, juce::Point<float> p)
    {
        char text[2 * maxNumberTextLength + 2];
        auto* end = writeNumberText (text, p.x);
        *end++ = ',';
        *end++ = ' ';
        end = writeNumberText (end, p.y);
        auto length = (size_t) (end - text);

        Bytes bytes;
        bytes.addName (type);
        bytes.addCompressedInt (1);
        bytes.addName ("point");
        bytes.addCompressedInt ((int) length + 2);
        bytes.add (textMarker);
        bytes.add (text, length);
        bytes.add ('\0');
        bytes.addCompressedInt (0);
        bytes.writeTo (out);
    }

    // A child of one "int" property: "extend", "mirror" or "index".
    void writeIntChild (juce::OutputStream& out, const char* type, int value)
    {
        Bytes bytes;
        bytes.addName (type);
        bytes.addCompressedInt (1);
        bytes.addName ("int");
        bytes.addCompressedInt (5);
        bytes.add (intMarker);
        bytes.addLittleEndian ((juce::uint32) value);
        bytes.addCompressedInt (0);
        bytes.writeTo (out);
    }

    void writeLook (juce::OutputStream& out, const MappingSnapshot::LookData& look, const LookMapping& mapping)
    {
        writeName (out, "look");
        writeCompressedInt (out, 3);
        writeName (out, "resolution");
        writeTextValue (out, mapping.resolution);
        writeName (out, "name");
        writeTextValue (out, look.name);
        writeName (out, "uid");

        Bytes uid;
        uid.addCompressedInt (9);
        uid.add (int64Marker);
        uid.addLittleEndian ((juce::uint64) look.uid);
        uid.writeTo (out);

        auto children = mapping.vertices.size() + mapping.uvs.size() + mapping.extendCodes.size()
                      + mapping.mirrorCodes.size() + mapping.indices.size();
        writeCompressedInt (out, (int) children);

        for (auto p : mapping.vertices)     writePointChild (out, "vertex", p);
        for (auto p : mapping.uvs)          writePointChild (out, "uv", p);
        for (auto code : mapping.extendCodes)  writeIntChild (out, "extend", code);
        for (auto code : mapping.mirrorCodes)  writeIntChild (out, "mirror", code);
        for (auto index : mapping.indices)     writeIntChild (out, "index", (int) index);
    }
}

std::shared_ptr<const juce::MemoryBlock> MappingDataWriter::write (const MappingSnapshot& snapshot)
{
    MappingDataBuilder builder (snapshot);
    std::unordered_map<juce::int64, KeptLook> nowKept;
    looksBuilt = 0;

    // A show's mapping data runs to megabytes. It is written straight into
    // the block returned, with room for as much as the last write: a Look
    // that changed is built into it, one that did not is copied from the
    // last write's block, which is where the writer keeps it.
    auto result = std::make_shared<juce::MemoryBlock>();

    {
        juce::MemoryOutputStream out (*result, false);
        out.preallocate (last != nullptr ? last->getSize() : 0);

        writeName (out, "data");
        writeCompressedInt (out, 1);
        writeName (out, "resolution");
        writeTextValue (out, juce::String (snapshot.stageWidth) + ", " + juce::String (snapshot.stageHeight));
        writeCompressedInt (out, (int) snapshot.looks.size());

        for (auto& look : snapshot.looks)
        {
            juce::MemoryOutputStream signature;
            builder.describeLook (look, signature);

            KeptLook written { signature.getMemoryBlock(), (size_t) out.getPosition(), 0 };
            auto found = kept.find (look.uid);

            if (found != kept.end() && last != nullptr && found->second.signature.matches (signature.getData(), signature.getDataSize()))
            {
                out.write (static_cast<const char*> (last->getData()) + found->second.offset, found->second.size);

                // Should two Looks share an id, the second finds an empty
                // signature and is built on its own.
                found->second.signature.reset();
            }
            else
            {
                writeLook (out, look, builder.buildLook (look));
                ++looksBuilt;
            }

            written.size = (size_t) out.getPosition() - written.offset;
            nowKept.insert_or_assign (look.uid, std::move (written));
        }
    }

    // Looks that are gone are forgotten.
    kept = std::move (nowKept);
    last = result;
    return result;
}

void MappingDataWriter::clear()
{
    kept.clear();
    last.reset();
    looksBuilt = 0;
}
