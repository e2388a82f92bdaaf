// An input preset in the program's "inputs" folder: the list of presets, a
// preset's composition size, its slice ids and names, and each of its slices
// made into the model's slice.

#include "FuzzSupport.h"

#include "app/ArenaSlice.h"
#include "app/InputSliceController.h"
#include "resolume/PreviewMeshBuilder.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto folder = FuzzSupport::home().getChildFile ("Documents/Korvantis/inputs");
    FuzzSupport::writeInput (folder.getChildFile ("Fuzz ROI.xml"), data, size);

    InputSliceController presets (folder);
    presets.reloadPresets();

    for (auto& name : presets.getPresetNames())
    {
        presets.getPresetResolution (name);
        presets.getPresetSliceIds (name);

        for (auto& sliceName : presets.getPresetSliceNames (name))
            if (auto slice = ArenaSlice::fromValueTree (presets.getPresetSlice (name, sliceName)))
                PreviewMeshBuilder::uprightOutlineBounds (slice->getShape(), slice->getArenaTransform().transform,
                                                          slice->getArenaTransform().rotation);
    }

    return 0;
}
