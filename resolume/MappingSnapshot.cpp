/*
 * Copies a MappingModel into a MappingSnapshot of plain values: the stage size, the hidden ids,
 * each screen with its slices and each Look with its focals. Screens, slices, Looks and focals
 * keep the model's order. The model is read only here, and the preset callback is called at most
 * once per Look.
 */
#include "resolume/MappingSnapshot.h"

#include "resolume/PreviewMeshBuilder.h"

namespace
{
    MappingSnapshot::SliceData sliceData (const ArenaSlice& slice)
    {
        return { slice.getUid(), slice.getShape(), slice.getInputPath(), slice.getOutputPath(),
                 slice.getTransform(), slice.getArenaTransform(), slice.getFlip() };
    }

    MappingSnapshot::FocalData focalData (const FocalSlice& focal)
    {
        MappingSnapshot::FocalData data;
        data.uid = focal.getUid();
        data.shape = focal.getShape();
        data.transform = focal.getTransform();
        data.coveredIds = focal.coveredIds;
        data.excludedIds = focal.excludedIds;
        data.distribution = focal.distribution;
        data.flip = focal.flip;
        data.mirror = focal.mirror;
        data.extend = focal.extend;

        // Without an input slice, hasInputSlice stays false and inputBox stays empty.
        if (auto input = focal.getInputSlice())
        {
            // The box is taken now from the input slice's shape, Arena transform and rotation,
            // because the snapshot keeps no pointer to the slice.
            auto arena = input->getArenaTransform();
            data.hasInputSlice = true;
            data.inputBox = PreviewMeshBuilder::uprightOutlineBounds (input->getShape(), arena.transform, arena.rotation);
        }

        return data;
    }
}

MappingSnapshot MappingSnapshot::of (const MappingModel& model)
{
    MappingSnapshot snapshot;
    snapshot.stageWidth = model.stageWidth;
    snapshot.stageHeight = model.stageHeight;
    // The ids go into an unordered set, so duplicates in the model collapse to one.
    snapshot.hiddenIds.insert (model.hiddenIds.begin(), model.hiddenIds.end());

    snapshot.screens.reserve ((size_t) model.screens.size());

    for (auto* screen : model.screens)
    {
        ScreenData data { screen->getId(), {} };
        data.slices.reserve ((size_t) screen->slices.size());

        for (auto* slice : screen->slices)
            data.slices.push_back (sliceData (*slice));

        snapshot.screens.push_back (std::move (data));
    }

    snapshot.looks.reserve ((size_t) model.looks.size());

    for (auto* look : model.looks)
    {
        LookData data;
        data.uid = look->getUid();
        data.name = look->getName();
        data.width = look->getWidth();
        data.height = look->getHeight();
        data.scaler = look->getScaler();

        // The callback is asked only for a Look with a preset and only when one is set; otherwise
        // presetSize stays (0, 0).
        if (look->hasPreset() && model.presetResolution)
            data.presetSize = model.presetResolution (look->getRoiFile());

        data.focals.reserve ((size_t) look->getFocals().size());

        for (auto* focal : look->getFocals())
            data.focals.push_back (focalData (*focal));

        snapshot.looks.push_back (std::move (data));
    }

    return snapshot;
}
