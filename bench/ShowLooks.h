#pragma once

// The Looks of a show-sized stage for the benchmarks: 16 Looks of 16 focals,
// in two rows of eight across the stage, every third focal "Duplicated",
// every other one tiling, each covering about 40 slices of a 2048-slice
// stage. Header-only: each benchmark is one executable made from one source
// file.

#include "app/KorvController.h"

#include <cmath>

namespace showLooks
{
    constexpr int lookCount = 16, focalsPerLook = 16;

    // Each focal of the Looks' 16:9 shape over an eighth of the stage's width
    // and a little more, each Look's rows a slice row lower than the previous
    // Look's. The coverage is left to the caller.
    inline void addTo (KorvController& controller)
    {
        while (controller.getNumLooks() < lookCount)
            controller.addLook();

        auto width = (float) controller.getStageWidth(), height = (float) controller.getStageHeight();
        juce::Point<float> toCanvas (46340.0f - (float) (controller.getStageWidth() / 2),
                                     46340.0f - (float) (controller.getStageHeight() / 2));
        auto focalWidth = width / 8.0f, focalHeight = focalWidth * 9.0f / 16.0f;
        auto rowStep = height / 32.0f;

        for (int l = 0; l < lookCount; ++l)
        {
            auto* look = controller.getLook (l);

            for (int f = 0; f < focalsPerLook; ++f)
            {
                auto top = std::fmod ((float) l * rowStep + (float) (f / 8) * focalHeight, height - focalHeight);
                juce::Rectangle<float> area ((float) (f % 8) * focalWidth, top, focalWidth, focalHeight);

                auto focal = FocalSlice::fromLookSize (1920, 1080, area.expanded (60.0f, 33.75f) + toCanvas, 0.0f);
                focal->distribution = f % 3 == 2 ? 1 : 0;
                focal->extend = f % 2;
                focal->flip = f % 4;
                focal->mirror = l % 2;
                look->addFocal (std::move (focal));
            }
        }
    }
}
