#include "ui/stage/NumberText.h"
#include "ui/stage/Transform.h"

#include <gtest/gtest.h>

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

    const auto nan = std::numeric_limits<float>::quiet_NaN(), infinity = std::numeric_limits<float>::infinity();
    juce::Path odd;
    odd.startNewSubPath (nan, -infinity);
    odd.lineTo (std::numeric_limits<float>::max(), -std::numeric_limits<float>::max());
    odd.lineTo (std::numeric_limits<float>::denorm_min(), 1.0e-3f);
    EXPECT_EQ (pathToText (odd), odd.toString());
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
