#include "ui/stage/NumberText.h"
#include "ui/stage/Transform.h"

#include <gtest/gtest.h>

#include <cmath>

#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
    // A path of up to a dozen elements of every kind, its numbers from number().
    template <typename NumberSource>
    juce::Path randomPath (juce::Random& random, NumberSource& number)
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

        return p;
    }

    float fromBits (std::uint32_t bits)
    {
        float value;
        std::memcpy (&value, &bits, sizeof (value));
        return value;
    }

    std::uint32_t toBits (float value)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &value, sizeof (bits));
        return bits;
    }

    juce::String exactText (float value)
    {
        char text[maxNumberTextLength];
        auto* end = writeExactNumberText (text, value);
        return juce::String (text, (size_t) (end - text));
    }
}

namespace
{
    // Element by element, every coordinate to the bit (a NaN equals itself).
    // A zero's sign counts only when asked for: every reader takes "-0" for 0.
    bool samePath (const juce::Path& a, const juce::Path& b, bool signOfZeroCounts = true)
    {
        if (a.isUsingNonZeroWinding() != b.isUsingNonZeroWinding())
            return false;

        auto sameBits = [signOfZeroCounts] (float x, float y)
        {
            return std::memcmp (&x, &y, sizeof (float)) == 0 || (! signOfZeroCounts && x == 0.0f && y == 0.0f);
        };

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

// What documents keep: the fewest digits that read back as the same float.
TEST (NumberText, ExactNumbersAreTheShortestTextThatReadsBack)
{
    struct Case { float value; const char* text; };
    const auto limits = std::numeric_limits<float>();
    const Case cases[] {
        { 0.0f, "0" }, { -0.0f, "-0" }, { 1.0f, "1" }, { -1.0f, "-1" }, { 46340.0f, "46340" }, { 92680.0f, "92680" },
        { 46350.25f, "46350.25" }, { 46319.25f, "46319.25" }, { 46340.123f, "46340.12" }, { -46340.1f, "-46340.1" },
        { 13.0f / 18.0f, "0.7222222" }, { 1.0f / 3.0f, "0.33333334" }, { 0.1f, "0.1" }, { -0.70710678f, "-0.70710677" },
        { 1e-05f, "1e-05" }, { 1e-7f, "1e-07" }, { limits.denorm_min(), "1e-45" }, { limits.min(), "1.1754944e-38" },
        { 1e7f, "1e+07" }, { 16777216.0f, "16777216" }, { 1234567.5f, "1234567.5" }, { -limits.max(), "-3.4028235e+38" },
        { limits.infinity(), "inf" }, { -limits.infinity(), "-inf" },
        // Its shortest text, 7.038531e-26, reads through a double as the next float.
        { 7.038531e-26f, "7.03853069e-26" }, { -7.038531e-26f, "-7.03853069e-26" },
    };

    for (auto& c : cases)
        EXPECT_EQ (exactText (c.value), c.text);
}

// Every float, through the text and a reader of documents, is the same
// float again: a placement (read as the framework reads a number) and an
// outline's coordinate (read as Path::restoreFromString does).
TEST (NumberText, ExactNumbersReadBackAsTheSameFloat)
{
    // The same number: to the bit, or a zero of either sign.
    auto sameBits = [] (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0 || (a == 0.0f && b == 0.0f); };

    const auto limits = std::numeric_limits<float>();
    juce::Array<float> values { 7.038531e-26f, -7.038531e-26f, limits.denorm_min(), limits.min(), limits.max(), -limits.max() };

    for (std::uint64_t bits = 0; bits < (std::uint64_t (1) << 32); bits += 16381)
        values.add (fromBits ((std::uint32_t) bits));

    for (auto value : values)
    {
        const auto bits = toBits (value);

        if (std::isnan (value))
            continue;

        const auto text = exactText (value);
        Transform placement { { 1.0f, 0.0f, value, 0.0f, 1.0f, -value }, 0.0f };
        auto read = Transform::fromValueTree (Transform::toValueTree (placement)).transform;
        ASSERT_TRUE (sameBits (read.mat02, value) && sameBits (read.mat12, -value)) << text << ", bits " << bits;

        const auto path = pathFromText ("m " + text + " 0");
        juce::Path::Iterator i (path);
        ASSERT_TRUE (i.next()) << text << ", bits " << bits;
        ASSERT_TRUE (sameBits (i.x1, value)) << text << ", bits " << bits;
        ASSERT_TRUE (sameBits ((float) text.getDoubleValue(), value)) << text << ", bits " << bits;
    }
}

// The form of juce::Path::toString: the letters, their runs and the even-odd
// "a" as the framework writes them, with numbers it writes alike.
TEST (NumberText, PathsHaveTheFormOfJucePathToString)
{
    juce::Random random (77);
    auto number = [&] { return (float) (random.nextInt (40000) - 20000) / 8.0f; };

    for (int i = 0; i < 2000; ++i)
    {
        auto p = randomPath (random, number);

        ASSERT_EQ (pathToText (p), p.toString()) << "path " << i;
    }

    EXPECT_EQ (pathToText (juce::Path()), juce::Path().toString());
}

// An outline read back is the one written, to the bit, whatever its numbers:
// the framework's three decimals would move a turned slice's outline.
TEST (NumberText, PathsReadBackExactlyAsTheyWereWritten)
{
    juce::Random random (78);
    auto number = [&]
    {
        switch (random.nextInt (8))
        {
            case 0:  return (float) random.nextInt (2000) - 1000.0f;
            case 1:  return (float) random.nextInt (20000) / 1000.0f - 10.0f;
            case 2:  return (float) (random.nextInt (200) - 100) * 0.0005f;
            case 3:  return (random.nextFloat() - 0.5f) * 1.0e7f;
            case 4:  return (random.nextFloat() - 0.5f) * 1.0e-4f;
            case 5:  return -0.0f;
            default: return (random.nextFloat() - 0.5f) * 5000.0f;
        }
    };

    auto expectReadBack = [] (const juce::Path& p, const char* what)
    {
        auto text = pathToText (p);
        EXPECT_TRUE (samePath (pathFromText (text), p, false)) << what << ": " << text;
    };

    for (int i = 0; i < 2000; ++i)
    {
        auto p = randomPath (random, number);

        expectReadBack (p, "random");
    }

    juce::Path shapes;
    shapes.addEllipse (0.1f, 0.2f, 100.3f, 50.4f);
    shapes.addRoundedRectangle (-3.0f, 7.0f, 40.0f, 20.0f, 5.0f);
    shapes.addStar ({ 50.0f, 50.0f }, 5, 10.0f, 30.0f, 0.3f);
    expectReadBack (shapes, "shapes");

    // A slice's input rectangle turned upright, as its outline is kept.
    juce::Path turned;
    turned.addRectangle (100.3f, 100.7f, 250.25f, 80.5f);
    turned.applyTransform (juce::AffineTransform::rotation (-0.4f, 225.425f, 140.95f));
    expectReadBack (turned, "turned");

    // Texts far longer than any before them, and a short one after: the
    // buffer they are written into grows, and is used again.
    juce::Path longest;
    longest.startNewSubPath (-1234567.125f, 7654321.5f);

    for (int k = 0; k < 3000; ++k)
        longest.cubicTo (-1234567.125f - (float) k, 0.001f * (float) k, 3.0e38f, -3.0e38f, (float) k, -0.0625f * (float) k);

    expectReadBack (longest, "longest");
    expectReadBack (shapes, "shapes again");

    const auto limits = std::numeric_limits<float>();
    juce::Path odd;
    odd.startNewSubPath (limits.quiet_NaN(), -limits.infinity());
    odd.lineTo (limits.max(), -limits.max());
    odd.lineTo (limits.denorm_min(), 1.0e-3f);
    odd.lineTo (limits.min(), -0.0f);
    expectReadBack (odd, "odd");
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
