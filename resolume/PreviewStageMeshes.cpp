/*
 * Turns the stage into the preview's two meshes. The shown slices are picked screen by screen and
 * sorted by upright area, and each is appended into one shared vertex and index list, in that
 * order. All slices map into the visible slices' bounds at stage size. The guide, when there is
 * one, is appended to its own background mesh with a unit-sized picture outline.
 */
#include "resolume/PreviewStageMeshes.h"

#include "app/BackgroundSlice.h"
#include "app/KorvController.h"
#include "resolume/PreviewMeshBuilder.h"

namespace
{
    // The canvas point that the stage's centre sits on; the guide transform below moves this point
    // to half the stage's width and height.
    constexpr int stageCentre = 46340;

    std::vector<const ArenaSlice*> shownSlices (const StageController& stage, const ItemStateController& states)
    {
        std::vector<const ArenaSlice*> shown;

        for (auto* screen : stage.getScreens())
        {
            // A folded screen contributes none of its slices, whether or not they are hidden.
            if (states.isFolded (screen->getId()))
                continue;

            for (auto* slice : screen->slices)
                if (! states.isHidden (slice->getUid()))
                    shown.push_back (slice);
        }

        return shown;
    }
}

juce::Rectangle<float> uprightSliceBounds (const KorvantisSlice& slice)
{
    auto placement = slice.getTransform();
    // The area is measured with rotation taken out, so turning a slice never changes where it
    // falls in the sort.
    return PreviewMeshBuilder::uprightOutlineBounds (slice.getShape(), placement.transform, placement.rotation);
}

void sortSlicesLargestFirst (std::vector<const ArenaSlice*>& slices)
{
    PreviewMeshBuilder::sortLargestFirst (slices, [] (const ArenaSlice* s) { return uprightSliceBounds (*s); });
}

PreviewMeshes buildPreviewMeshes (const StageController& stage, const ItemStateController& states,
                                  const BackgroundSlice* guide)
{
    PreviewMeshes meshes;

    auto slices = shownSlices (stage, states);
    // Sorting before appending fixes the order in which slice triangles enter the shared index
    // list.
    sortSlicesLargestFirst (slices);

    auto area = stage.getVisibleSlicesBounds();
    auto stageWidth = stage.getStageWidth(), stageHeight = stage.getStageHeight();
    auto w = (float) stageWidth, h = (float) stageHeight;

    // Every slice maps through the same area and stage size, so slices keep their places relative
    // to one another in the preview.
    for (auto* slice : slices)
        PreviewMeshBuilder::appendSliceMesh (slice->getShape(), slice->getTransform().transform, slice->getInputPath(),
                                             area, w, h, meshes.slices.vertices, meshes.slices.indices);

    if (guide != nullptr)
    {
        // The guide lives in canvas units; whole-pixel halves bring it to stage pixels.
        auto toStagePixels = juce::AffineTransform::translation ((float) (stageWidth / 2 - stageCentre),
                                                                 (float) (stageHeight / 2 - stageCentre));

        // The picture's corners pair with the guide outline's corners. A unit
        // rectangle gives the same texture coordinates as the stage-sized one,
        // and still spans the picture while the stage has no size yet.
        PreviewMeshBuilder::appendSliceMesh (guide->getShape(), guide->getTransform().transform.followedBy (toStagePixels),
                                             PreviewMeshBuilder::wholePictureOutline (1.0f, 1.0f), area, 1.0f, 1.0f,
                                             meshes.background.vertices, meshes.background.indices);
    }

    return meshes;
}

PreviewMeshes buildPreviewMeshes (const KorvController& controller)
{
    // The controller serves as both the stage and the item states.
    return buildPreviewMeshes (controller, controller, controller.getGuide());
}
