#pragma once

#include "app/Look.h"
#include "app/StageScreen.h"

#include <functional>
#include <unordered_set>
#include <utility>
#include <vector>

// Everything the mapping data is computed from, as the controller holds it.
// The builder only reads it: screens, Looks and their focals stay owned by
// the controller.
struct MappingModel
{
    // The stage: Arena's composition size and its screens with their slices.
    int stageWidth = 0, stageHeight = 0;
    juce::Array<StageScreen*> screens;

    juce::Array<Look*> looks;
    juce::Array<juce::int64> hiddenIds;

    // The composition size of the input preset of that name; (0, 0) when
    // there is none. May be left empty when no Look uses a preset.
    std::function<std::pair<int, int> (const juce::String& presetName)> presetResolution;
};

// A copy of what the mapping data is computed from, holding values only, so
// it can be built on another thread while the model changes on. Taking it
// reads the model (and the input presets) once.
struct MappingSnapshot
{
    struct SliceData
    {
        juce::int64 uid = 0;
        juce::Path shape, inputPath, outputPath;
        Transform transform, arenaTransform;
        int flip = 0;
    };

    struct ScreenData
    {
        juce::int64 id = 0;
        std::vector<SliceData> slices;
    };

    struct FocalData
    {
        juce::int64 uid = 0;
        juce::Path shape;
        Transform transform;
        juce::Array<juce::int64> coveredIds, excludedIds;
        int distribution = 0, flip = 0, mirror = 0, extend = 0;

        // The input slice's upright box in its preset's composition pixels.
        bool hasInputSlice = false;
        juce::Rectangle<float> inputBox;
    };

    struct LookData
    {
        juce::int64 uid = 0;
        juce::String name;
        int width = 0, height = 0;
        juce::int64 scaler = 0;

        // The composition size of the Look's input preset; (0, 0) without one.
        std::pair<int, int> presetSize { 0, 0 };
        std::vector<FocalData> focals;
    };

    int stageWidth = 0, stageHeight = 0;
    std::vector<ScreenData> screens;
    std::vector<LookData> looks;
    std::unordered_set<juce::int64> hiddenIds;

    static MappingSnapshot of (const MappingModel& model);
};
