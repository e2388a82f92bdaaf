#include "ui/stage/NumberText.h"
#include "ui/stage/Transform.h"

#include <gtest/gtest.h>

#include <cmath>

#include <cstdint>
#include <cstring>
#include <limits>

// The texts written without juce::String's number streams, against the texts
// juce::Path::toString and juce::String (float) write.
TEST (NumberText, PathsReadAsJucePathToStringWritesThem)
{
    juce::Random random (77);
    auto number = [&]
    {
        switch (random.nextInt (8))
        {
            case 0:  return (float) random.nextInt (2000) - 1000.0f;                          // whole numbers
            case 1:  return (float) random.nextInt (20000) / 1000.0f - 10.0f;                 // few decimals
            case 2:  return (float) (random.nextInt (200) - 100) * 0.0005f;                   // halfway cases
            case 3:  return (random.nextFloat() - 0.5f) * 1.0e7f;
            case 4:  return (random.nextFloat() - 0.5f) * 1.0e-4f;
            case 5:  return -0.0f;
            default: return (random.nextFloat() - 0.5f) * 5000.0f;
        }
    };

    for (int i = 0; i < 2000; ++i)
    {
        juce::Path p;
        p.setUsingNonZeroWinding (random.nextBool());

        for (int e = random.nextInt (12); --e >= 0;)
        {
            switch (random.nextInt (6))
            {
                case 0:  p.startNewSubPath (number(), number()); break;
                case 1:  p.quadraticTo (number(), number(), number(), number()); break;
                case 2:  p.cubicTo (number(), number(), number(), number(), number(), number()); break;
                case 3:  p.closeSubPath(); break;
                default: p.lineTo (number(), number()); break;
            }
        }

        ASSERT_EQ (pathToText (p), p.toString()) << "path " << i;
    }

    juce::Path shapes;
    shapes.addEllipse (0.1f, 0.2f, 100.3f, 50.4f);
    shapes.addRoundedRectangle (-3.0f, 7.0f, 40.0f, 20.0f, 5.0f);
    shapes.addStar ({ 50.0f, 50.0f }, 5, 10.0f, 30.0f, 0.3f);
    EXPECT_EQ (pathToText (shapes), shapes.toString());
    EXPECT_EQ (pathToText (juce::Path()), juce::Path().toString());

    // Texts far longer than any before them, and a short one after: the
    // buffer they are written into grows, and is used again.
    juce::Path longest;
    longest.startNewSubPath (-1234567.125f, 7654321.5f);

    for (int k = 0; k < 3000; ++k)
        longest.cubicTo (-1234567.125f - (float) k, 0.001f * (float) k, 3.0e38f, -3.0e38f, (float) k, -0.0625f * (float) k);

    EXPECT_EQ (pathToText (longest), longest.toString());
    EXPECT_EQ (pathToText (shapes), shapes.toString());

    const auto nan = std::numeric_limits<float>::quiet_NaN(), infinity = std::numeric_limits<float>::infinity();
    juce::Path odd;
    odd.startNewSubPath (nan, -infinity);
    odd.lineTo (std::numeric_limits<float>::max(), -std::numeric_limits<float>::max());
    odd.lineTo (std::numeric_limits<float>::denorm_min(), 1.0e-3f);
    EXPECT_EQ (pathToText (odd), odd.toString());
}

// Coordinates are rounded to thousandths in whole numbers: the values
// where that can go wrong, each against the framework's own text.
TEST (NumberText, AwkwardCoordinatesAreWrittenAsJucePathToStringWritesThem)
{
    auto fromBits = [] (std::uint32_t bits)
    {
        float value;
        std::memcpy (&value, &bits, sizeof (value));
        return value;
    };

    const auto limits = std::numeric_limits<float>();
    const float awkward[] = {
        0.0f, -0.0f, 1.0f, -1.0f, 10.0f, 100.0f, 1000.0f, 0.001f, -0.001f, 0.01f, 0.1f,
        // ties between two thousandths, exact in binary: %.3f takes the even one
        0.0625f, 0.1875f, 0.3125f, 0.4375f, 0.5625f, 0.6875f, 0.8125f, 0.9375f, -0.0625f, -0.1875f,
        1.0625f, 2.4375f, 1023.9375f, 4097.0625f, 0.0005f, 0.0015f, -0.0025f,
        // just below and above a carry into the next whole number or digit
        0.9995f, 0.99949f, 9.9995f, 99.9995f, 999.9995f, 1999.9996f, -0.9996f, 0.99999994f,
        // rounding to zero, with and without a sign
        0.00049f, -0.00049f, 0.0004882812f, 0.0009765625f, 7.6e-6f, -1.5e-5f, 1.0e-10f, -1.0e-10f,
        limits.min(), -limits.min(), limits.denorm_min(), -limits.denorm_min(), fromBits (0x007fffff),
        // where whole numbers take every bit and beyond
        8388607.5f, 16777215.0f, 16777216.0f, 1.0e7f, 1.0e9f, 4503599627370496.0f, 9007199254740990.0f,
        9007199254740992.0f, -9007199254740992.0f, 1.0e16f, 3.0e38f, limits.max(), -limits.max(),
        limits.infinity(), -limits.infinity(), limits.quiet_NaN()
    };

    for (auto value : awkward)
    {
        juce::Path p;
        p.startNewSubPath (value, -value);
        EXPECT_EQ (pathToText (p), p.toString()) << value;
    }

    // And a sweep over the whole range of floats, each with its neighbours.
    for (std::uint64_t bits = 0; bits < (std::uint64_t (1) << 32); bits += 32749)
    {
        juce::Path p;
        p.startNewSubPath (fromBits ((std::uint32_t) bits), fromBits ((std::uint32_t) bits + 1));
        p.lineTo (fromBits ((std::uint32_t) bits - 1), 0.0f);
        ASSERT_EQ (pathToText (p), p.toString()) << "bits " << bits;
    }
}

TEST (NumberText, PlacementsKeepTheTextTheyHadWithJuceStrings)
{
    juce::Random random (78);

    for (int i = 0; i < 2000; ++i)
    {
        auto angle = random.nextFloat() * 6.0f - 3.0f;
        Transform placement { juce::AffineTransform::rotation (angle)
                                  .scaled (random.nextFloat() * 3.0f, random.nextFloat() * 0.5f)
                                  .translated (random.nextFloat() * 46340.0f, -random.nextFloat() * 100.0f),
                              angle };

        auto& m = placement.transform;
        juce::StringArray numbers { juce::String (m.mat00), juce::String (m.mat01), juce::String (m.mat02),
                                    juce::String (m.mat10), juce::String (m.mat11), juce::String (m.mat12) };

        ASSERT_EQ (Transform::toValueTree (placement)["t"].toString(), numbers.joinIntoString (",")) << i;
    }
}

namespace
{
    // Element by element, every coordinate to the bit (a NaN equals itself).
    bool samePath (const juce::Path& a, const juce::Path& b)
    {
        if (a.isUsingNonZeroWinding() != b.isUsingNonZeroWinding())
            return false;

        auto sameBits = [] (float x, float y) { return std::memcmp (&x, &y, sizeof (float)) == 0; };
        juce::Path::Iterator i (a), j (b);

        for (;;)
        {
            auto more = i.next();

            if (more != j.next())
                return false;

            if (! more)
                return true;

            if (i.elementType != j.elementType
                 || ! sameBits (i.x1, j.x1) || ! sameBits (i.y1, j.y1) || ! sameBits (i.x2, j.x2)
                 || ! sameBits (i.y2, j.y2) || ! sameBits (i.x3, j.x3) || ! sameBits (i.y3, j.y3))
                return false;
        }
    }
}

TEST (NumberText, PathsReadFromTextAsJuceReadsThem)
{
    auto expectAsJuce = [] (const juce::String& text)
    {
        juce::Path expected;
        expected.restoreFromString (text);
        auto read = pathFromText (text);
        EXPECT_TRUE (samePath (read, expected)) << text << "\nread:     " << read.toString() << "\nexpected: " << expected.toString();
    };

    const char* texts[] = {
        "", "   ", "m 0 0 l 54 0 54 60.75 0 60.75 z",
        "a m 1 2 l 3 4 z", "m 1 2 a l 3 4",                              // even-odd, wherever the "a" stands
        "m 54 30.375 c 50.383 45.562 40.5 56.681 27 60.75 13.5 56.681 3.617 45.562 0 30.375 z",
        "m 0 0 q 1 2 3 4 5 6 7 8 z z 1 2",                               // numbers run on, after z too
        "m -0 0 l +1 -2.5 .5 5. z", "m -0.000 0 l 0.0 -0",                // signs, points and zeros
        "m 1e3 2E-2 l 1e400 -1e400 z", "m inf nan l 1.5x 2x3",           // left to the framework
        "m 0.12345678901234567 1.234567890123456789 l 123456789012345678 1",
        "m\t1\n2\r\n l\v3\f4", "m1 2 l3 4 zz", "mfoo 1 2 lbar 3 4",      // letters decide by the first
        "x 1 2 m 3", "m 1", "c 1 2 3", "l 1 2 3",                         // short of numbers: the rest read 0
        "m 1 2 l 3\xc2\xa0" "4 5 6", "m 1 2 l \xc3\xa9 4",                  // beyond ASCII: the framework reads it
    };

    for (auto* text : texts)
        expectAsJuce (juce::String::fromUTF8 (text));

    // Texts of random outlines as this program writes them, and random
    // tokens in between.
    juce::Random random (7);
    const char* tokens[] = { "m", "l", "q", "c", "z", "a", "0", "-0", "1", "-2.5", ".25", "17.", "1e5", "3.25e-3", "x" };

    for (int i = 0; i < 500; ++i)
    {
        juce::Path outline;
        outline.startNewSubPath (random.nextFloat() * 4000.0f - 2000.0f, random.nextFloat() * 3000.0f);

        for (int k = random.nextInt (12); --k >= 0;)
            if (random.nextBool())
                outline.lineTo (random.nextFloat() * 1e4f - 5e3f, random.nextFloat() * 0.01f);
            else
                outline.cubicTo (random.nextFloat(), -random.nextFloat() * 300.0f, random.nextFloat() * 7.0f,
                                 random.nextFloat() * 1e5f, random.nextFloat(), random.nextFloat() * 3.0f);

        outline.closeSubPath();
        outline.setUsingNonZeroWinding (random.nextBool());
        expectAsJuce (pathToText (outline));
        expectAsJuce (outline.toString());

        juce::String junk;

        for (int k = random.nextInt (20); --k >= 0;)
            junk << tokens[random.nextInt ((int) std::size (tokens))] << (random.nextBool() ? " " : "  ");

        expectAsJuce (junk);
    }
}

TEST (NumberText, PlacementsReadFromTextAsJuceStringsReadThem)
{
    auto expectAsJuce = [] (const juce::String& text)
    {
        juce::StringArray tokens;
        tokens.addTokens (text, ",", "");
        auto read = Transform::fromValueTree (juce::ValueTree ("transform").setProperty ("t", text, nullptr)).transform;
        const float got[] = { read.mat00, read.mat01, read.mat02, read.mat10, read.mat11, read.mat12 };

        for (int i = 0; i < 6; ++i)
        {
            auto expected = (float) tokens[i].getDoubleValue();
            EXPECT_EQ (std::memcmp (&got[i], &expected, sizeof (float)), 0) << text << " [" << i << "] " << got[i] << " vs " << expected;
        }
    };

    for (auto* text : { "", ",", "1,,3", ",1", "1,2,", " 1, 2 ,3", "1e3,inf,nan,-0,+5,.5", "1,2,3,4,5,6,7,8",
                        "0.12345678901234567,1.234567890123456789,123456789012345678", "1,\xc3\xa9,3", "12abc,4",
                        "1,0,1860,0,1,0", "-0.5,0.866025,12.25,-0.866025,-0.5,-3" })
        expectAsJuce (juce::String::fromUTF8 (text));

    juce::Random random (31);

    for (int i = 0; i < 500; ++i)
    {
        Transform placement { juce::AffineTransform::rotation (random.nextFloat() * 6.0f)
                                  .scaled (random.nextFloat() * 3.0f, random.nextFloat() * 1e-3f)
                                  .translated (random.nextFloat() * 46340.0f, -random.nextFloat() * 1e-6f),
                              0.0f };
        expectAsJuce (Transform::toValueTree (placement)["t"].toString());
    }
}

TEST (NumberText, ExponentsOfAnyLengthReadAsZeroOrInfinity)
{
    // Ten exponent digits overflowed the framework's int and read as another number.
    const auto path = pathFromText ("m 1e-2890000000 3 l 2e0000000000005 -1e00000000000000000000003");
    juce::Path::Iterator i (path);
    ASSERT_TRUE (i.next());
    EXPECT_EQ (i.x1, 0.0f);
    EXPECT_EQ (i.y1, 3.0f);
    ASSERT_TRUE (i.next());
    EXPECT_EQ (i.x1, 2e5f);
    EXPECT_EQ (i.y1, -1e3f);
}
