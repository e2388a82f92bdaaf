// Draws the empty stage's animation into a PNG sheet of 10 x 10 frames of
// 490 x 476 pixels on a transparent background, read row by row:
//   MakeFlipSheet <output.png>
//
// The figure juggles three small slices in a cascade. Every position is a
// function of the frame's place in the loop, so frame 99 runs into frame 0
// and the same program always writes the same picture.
#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <iostream>

namespace
{
    constexpr int columns = 10, rows = 10;
    constexpr int frameWidth = 490, frameHeight = 476;
    constexpr float twoPi = juce::MathConstants<float>::twoPi;

    // The program's accent colours and white, as the stage draws them.
    const juce::Colour accent (0xff54276c);
    const juce::Colour accentLight (0xff82529b);
    const juce::Colour lilac (0xffc3a3d6);
    const juce::Colour figure (0xffeae2ee);

    using Point = juce::Point<float>;

    float fraction (float x)    { return x - std::floor (x); }

    Point lerp (Point a, Point b, float s)  { return a + (b - a) * s; }

    // The hands' throw (inner) and catch (outer) points.
    const Point leftIn (204.0f, 292.0f), leftOut (146.0f, 284.0f);
    const Point rightIn (286.0f, 292.0f), rightOut (344.0f, 284.0f);

    constexpr float flightShare = 0.4f, holdShare = 0.1f;
    constexpr float throwHeight = 255.0f, scoopDepth = 14.0f;

    // A thrown slice: a high arc from one hand's throw point to the other hand's catch point.
    Point flight (Point from, Point to, float s)
    {
        return lerp (from, to, s) - Point (0.0f, throwHeight * 4.0f * s * (1.0f - s));
    }

    // A held slice travels in a dip from the catch point to the throw point.
    Point scoop (Point from, Point to, float s)
    {
        return lerp (from, to, s) + Point (0.0f, scoopDepth * std::sin (juce::MathConstants<float>::pi * s));
    }

    // Where a slice is at phase p of its own loop: thrown left to right,
    // held in the right hand, thrown back, held in the left hand.
    Point slicePosition (float p)
    {
        if (p < flightShare)
            return flight (leftIn, rightOut, p / flightShare);

        p -= flightShare;

        if (p < holdShare)
            return scoop (rightOut, rightIn, p / holdShare);

        p -= holdShare;

        if (p < flightShare)
            return flight (rightIn, leftOut, p / flightShare);

        return scoop (leftOut, leftIn, (p - flightShare) / holdShare);
    }

    // A hand throws three times per loop. While it holds a slice it scoops
    // with it; empty, it swings back up and out to the next catch.
    Point handPosition (float q, Point in, Point out)
    {
        // Of the hand's own cycle, the hold takes three times the slice's share.
        constexpr float holding = 3.0f * holdShare;
        constexpr float returning = 1.0f - holding;

        if (q >= returning)
            return scoop (out, in, (q - returning) / holding);

        auto s = q / returning;
        return lerp (in, out, s) - Point (0.0f, 12.0f * std::sin (juce::MathConstants<float>::pi * s));
    }

    void strokeLimb (juce::Graphics& g, std::initializer_list<Point> points, float thickness)
    {
        juce::Path limb;
        auto first = true;

        for (auto p : points)
        {
            if (first)
                limb.startNewSubPath (p);
            else
                limb.lineTo (p);

            first = false;
        }

        g.strokePath (limb, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // The upper arm hangs by the body; the forearm reaches forward to the hand.
    Point elbowBelow (Point shoulder, Point hand, float outward)
    {
        return { shoulder.x + outward + (hand.x - shoulder.x) * 0.2f, shoulder.y + 66.0f };
    }

    void drawSlice (juce::Graphics& g, Point centre, float angle, juce::Colour fill)
    {
        juce::Path slice;
        slice.addRoundedRectangle (-24.0f, -15.0f, 48.0f, 30.0f, 3.0f);
        slice.applyTransform (juce::AffineTransform::rotation (angle).translated (centre));

        g.setColour (fill);
        g.fillPath (slice);
        g.setColour (figure);
        g.strokePath (slice, juce::PathStrokeType (2.5f));
    }

    void drawFrame (juce::Graphics& g, float t)
    {
        // Three throws per hand per loop; the body bobs with each throw.
        auto leftQ = fraction (3.0f * t);
        auto rightQ = fraction (3.0f * t + 0.5f);
        auto bob = 3.0f * std::sin (twoPi * 3.0f * t);

        // A soft shadow on the floor.
        g.setColour (accent.withAlpha (0.45f));
        g.fillEllipse (150.0f, 432.0f, 190.0f, 22.0f);

        auto head = Point (245.0f, 142.0f + bob);
        auto neck = Point (245.0f, 178.0f + bob);
        auto hip = Point (245.0f, 318.0f + bob * 0.5f);
        auto leftShoulder = Point (222.0f, 200.0f + bob), rightShoulder = Point (268.0f, 200.0f + bob);
        auto leftHand = handPosition (leftQ, leftIn, leftOut);
        auto rightHand = handPosition (rightQ, rightIn, rightOut);

        g.setColour (figure);

        // Legs, slightly bent, the knees following the bob.
        strokeLimb (g, { hip, Point (222.0f, 378.0f + bob * 0.3f), Point (208.0f, 440.0f) }, 15.0f);
        strokeLimb (g, { hip, Point (268.0f, 378.0f + bob * 0.3f), Point (282.0f, 440.0f) }, 15.0f);

        // Torso and shoulders.
        strokeLimb (g, { neck, hip }, 22.0f);
        strokeLimb (g, { leftShoulder, rightShoulder }, 14.0f);

        // Arms: shoulder, elbow, hand.
        strokeLimb (g, { leftShoulder, elbowBelow (leftShoulder, leftHand, -14.0f), leftHand }, 11.0f);
        strokeLimb (g, { rightShoulder, elbowBelow (rightShoulder, rightHand, 14.0f), rightHand }, 11.0f);
        g.fillEllipse (leftHand.x - 8.0f, leftHand.y - 8.0f, 16.0f, 16.0f);
        g.fillEllipse (rightHand.x - 8.0f, rightHand.y - 8.0f, 16.0f, 16.0f);

        // The head, looking up at the slices.
        g.fillEllipse (head.x - 30.0f, head.y - 32.0f, 60.0f, 64.0f);
        g.setColour (accent);
        g.fillEllipse (head.x - 14.0f, head.y - 14.0f, 8.0f, 8.0f);
        g.fillEllipse (head.x + 6.0f, head.y - 14.0f, 8.0f, 8.0f);

        // The three slices, a third of a loop apart, each spinning as it flies.
        const juce::Colour fills[] { accentLight, lilac, accent.brighter (0.4f) };

        for (int i = 0; i < 3; ++i)
        {
            auto p = fraction (t + (float) i / 3.0f);
            drawSlice (g, slicePosition (p), twoPi * 1.5f * p + (float) i, fills[i]);
        }
    }
}

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: MakeFlipSheet <output.png>\n";
        return 2;
    }

    juce::Image sheet (juce::Image::ARGB, columns * frameWidth, rows * frameHeight, true);

    {
        juce::Graphics g (sheet);

        for (int frame = 0; frame < columns * rows; ++frame)
        {
            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion ((frame % columns) * frameWidth, (frame / columns) * frameHeight, frameWidth, frameHeight);
            g.setOrigin ((frame % columns) * frameWidth, (frame / columns) * frameHeight);
            drawFrame (g, (float) frame / (float) (columns * rows));
        }
    }

    juce::File output (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    output.deleteFile();
    juce::FileOutputStream stream (output);

    if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (sheet, stream))
    {
        std::cerr << "MakeFlipSheet: cannot write " << argv[1] << "\n";
        return 1;
    }

    return 0;
}
