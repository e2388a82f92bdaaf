// Building the mapping data, as every edit's commit does: a show-sized stage
// (4 screens of 16 slices, 16 Looks of 4 focals covering about 12 slices
// each) and a large one (64 screens of 32 slices, 16 Looks of 16 focals
// covering about 40 slices each). Every fourth slice is an ellipse, so
// outlines of many points and partial covers (cut by the clipper) are part
// of the work.

#include "resolume/MappingDataBuilder.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
    constexpr int stageWidth = 3840, stageHeight = 2160;

    struct Stage
    {
        juce::OwnedArray<StageScreen> screens;
        juce::OwnedArray<Look> looks;

        MappingModel model() const
        {
            MappingModel m;
            m.stageWidth = stageWidth;
            m.stageHeight = stageHeight;

            for (auto* s : screens)
                m.screens.add (s);

            for (auto* l : looks)
                m.looks.add (l);

            m.presetResolution = [] (const juce::String&) { return std::pair<int, int> { 0, 0 }; };
            return m;
        }
    };

    juce::Path sliceOutline (juce::Rectangle<float> area, bool round)
    {
        juce::Path outline;

        if (round)
            outline.addEllipse (area);
        else
            outline.addRectangle (area);

        return outline;
    }

    // A grid of columns x rows slices over the stage, one screen per group
    // of slicesPerScreen, each slice slightly turned.
    void addSlices (Stage& stage, int columns, int rows, int slicesPerScreen)
    {
        auto cellWidth = (float) stageWidth / (float) columns;
        auto cellHeight = (float) stageHeight / (float) rows;
        StageScreen* screen = nullptr;

        for (int i = 0; i < columns * rows; ++i)
        {
            if (i % slicesPerScreen == 0)
            {
                screen = stage.screens.add (std::make_unique<StageScreen>());
                screen->screen.uniqueId = 1000000 + i;
            }

            juce::Rectangle<float> area ((float) (i % columns) * cellWidth, (float) (i / columns) * cellHeight,
                                         cellWidth * 0.9f, cellHeight * 0.9f);
            ArenaSliceRecord record;
            record.uniqueId = i + 1;
            record.inputRect = sliceOutline (area, false);
            record.inputOrientation = 0.05f;
            record.inputShape = i % 4 == 3 ? sliceOutline (area, true) : juce::Path();
            record.outputShape = record.getInputOutline();
            screen->slices.add (std::make_unique<ArenaSlice> (record));
        }
    }

    // Focals in a row across the stage, each over an equal share of its
    // width and the given height (lower for each further Look, wrapping),
    // covering every slice its area touches.
    void addLooks (Stage& stage, int lookCount, int focalsPerLook, float focalHeight)
    {
        juce::Point<float> toCanvas ((float) (46340 - stageWidth / 2), (float) (46340 - stageHeight / 2));

        for (int l = 0; l < lookCount; ++l)
        {
            auto* look = stage.looks.add (std::make_unique<Look>());
            look->setName ("Look " + juce::String (l + 1));

            for (int f = 0; f < focalsPerLook; ++f)
            {
                auto share = (float) stageWidth / (float) focalsPerLook;
                auto top = std::fmod ((float) l * focalHeight * 0.5f, (float) stageHeight - focalHeight);
                juce::Rectangle<float> area ((float) f * share, top, share, focalHeight);
                auto focal = FocalSlice::fromLookSize (1920, 1080, area + toCanvas, 0.02f * (float) f);
                focal->distribution = f % 3 == 2 ? 1 : 0;
                focal->extend = f % 2;
                focal->flip = f % 4;
                focal->mirror = l % 2;

                for (auto* screen : stage.screens)
                    for (auto* slice : screen->slices)
                        if (slice->getShape().getBounds().transformedBy (slice->getTransform().transform).intersects (area))
                            focal->coveredIds.add (slice->getUid());

                look->addFocal (std::move (focal));
            }
        }

        // One Look scaled to the first screen.
        stage.looks.getLast()->setScaler (stage.screens.getFirst()->getId());
    }

    const Stage& showStage()
    {
        static Stage stage = []
        {
            Stage s;
            addSlices (s, 8, 8, 16);
            addLooks (s, 16, 4, 1080.0f);
            return s;
        }();
        return stage;
    }

    const Stage& largeStage()
    {
        static Stage stage = []
        {
            Stage s;
            addSlices (s, 64, 32, 32);
            addLooks (s, 16, 16, 540.0f);
            return s;
        }();
        return stage;
    }

    void countOutput (benchmark::State& state, const juce::ValueTree& data)
    {
        int children = 0;

        for (auto look : data)
            children += look.getNumChildren();

        state.counters["children"] = children;
    }
}

static void BM_BuildShowStage (benchmark::State& state)
{
    auto model = showStage().model();
    juce::ValueTree data;

    for (auto _ : state)
    {
        data = buildMappingData (model);
        benchmark::DoNotOptimize (data);
    }

    countOutput (state, data);
}
BENCHMARK (BM_BuildShowStage)->Unit (benchmark::kMillisecond);

static void BM_BuildLargeStage (benchmark::State& state)
{
    auto model = largeStage().model();
    juce::ValueTree data;

    for (auto _ : state)
    {
        data = buildMappingData (model);
        benchmark::DoNotOptimize (data);
    }

    countOutput (state, data);
}
BENCHMARK (BM_BuildLargeStage)->Unit (benchmark::kMillisecond);

// What the autosave adds: the tree written in the binary stream format.
static void BM_WriteLargeStageStream (benchmark::State& state)
{
    auto data = buildMappingData (largeStage().model());

    for (auto _ : state)
    {
        juce::MemoryOutputStream out;
        data.writeToStream (out);
        benchmark::DoNotOptimize (out.getData());
        state.counters["bytes"] = (double) out.getDataSize();
    }
}
BENCHMARK (BM_WriteLargeStageStream)->Unit (benchmark::kMillisecond);
