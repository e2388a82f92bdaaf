// What an outline from Arena's setup may cost at most: outlines at the work
// limits (4096 points, up to 64 self-crossings), checked as the setup reader
// does, then triangulated and cut by a focal as a mapping-data build does,
// against an ordinary slice rectangle in the same run.

#include "resolume/PathGeometry.h"

#include <benchmark/benchmark.h>
#include <mapbox/earcut.hpp>

#include <array>
#include <cmath>
#include <vector>

namespace
{
    constexpr int points = PathGeometry::maxOutlinePoints;

    juce::Path polygon (const std::vector<juce::Point<float>>& corners)
    {
        juce::Path path;
        path.startNewSubPath (corners.front());

        for (size_t i = 1; i < corners.size(); ++i)
            path.lineTo (corners[i]);

        path.closeSubPath();
        return path;
    }

    juce::Path rectangle()
    {
        return polygon ({ { 100, 100 }, { 1820, 100 }, { 1820, 980 }, { 100, 980 } });
    }

    // A drawn mask: a smooth ring of many points.
    juce::Path ring()
    {
        std::vector<juce::Point<float>> corners;

        for (int i = 0; i < points; ++i)
        {
            auto angle = (float) i / (float) points * juce::MathConstants<float>::twoPi;
            corners.push_back ({ 960 + 800 * std::cos (angle), 540 + 440 * std::sin (angle) });
        }

        return polygon (corners);
    }

    // Nearly every segment spans the whole width, the most pairs the crossing
    // check compares, and the focal cuts it into many pieces; it closes along
    // the left edge without crossing itself.
    juce::Path zigzag()
    {
        std::vector<juce::Point<float>> corners;

        for (int i = 0; i < points - 1; ++i)
            corners.push_back ({ i % 2 == 0 ? 10.0f : 1920.0f, (float) i * 1080.0f / (float) points });

        corners.push_back ({ 0.0f, 1080.0f });
        return polygon (corners);
    }

    // A ring with four spikes through its middle: tens of crossings.
    juce::Path spikedRing()
    {
        std::vector<juce::Point<float>> corners;

        for (int i = 0; i < points; ++i)
        {
            auto angle = (float) i / (float) points * juce::MathConstants<float>::twoPi;
            auto radius = i % (points / 4) == 1 ? -1.0f : 1.0f;
            corners.push_back ({ 960 + radius * 800 * std::cos (angle), 540 + radius * 440 * std::sin (angle) });
        }

        return polygon (corners);
    }

    // Random corners cross everywhere: refused after the first 65 crossings.
    juce::Path scribble()
    {
        juce::Random random (7);
        std::vector<juce::Point<float>> corners;

        for (int i = 0; i < points; ++i)
            corners.push_back ({ random.nextFloat() * 1920, random.nextFloat() * 1080 });

        return polygon (corners);
    }

    juce::Path outlineFor (int kind)
    {
        switch (kind)
        {
            case 1:  return ring();
            case 2:  return zigzag();
            case 3:  return spikedRing();
            case 4:  return scribble();
            default: return rectangle();
        }
    }

    const char* nameOf (int kind)
    {
        const char* names[] { "rectangle", "ring", "zigzag", "spikedRing", "scribble" };
        return names[kind];
    }

    void BM_CheckOutline (benchmark::State& state)
    {
        auto outline = outlineFor ((int) state.range (0));
        state.SetLabel (nameOf ((int) state.range (0)));
        bool within = false;

        for (auto _ : state)
            benchmark::DoNotOptimize (within = isWithinOutlineWorkLimits (outline));

        state.counters["within"] = within ? 1 : 0;
    }

    // What a mapping-data build does with one slice outline and a focal that
    // covers part of it: cut, then triangulate.
    void BM_CutAndTriangulate (benchmark::State& state)
    {
        auto outline = outlineFor ((int) state.range (0));
        state.SetLabel (nameOf ((int) state.range (0)));
        juce::Path focal;
        focal.addRectangle (400, 200, 900, 600);

        for (auto _ : state)
        {
            auto cut = intersectPaths (outline, focal);
            std::vector<std::vector<std::array<float, 2>>> ringPoints (1);
            juce::PathFlatteningIterator it (outline, {}, PathGeometry::flatteningTolerance);

            while (it.next())
                ringPoints[0].push_back ({ it.x1, it.y1 });

            benchmark::DoNotOptimize (cut);
            benchmark::DoNotOptimize (mapbox::earcut<std::uint32_t> (ringPoints));
        }
    }
}

BENCHMARK (BM_CheckOutline)->DenseRange (0, 4)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_CutAndTriangulate)->DenseRange (0, 3)->Unit (benchmark::kMillisecond);
