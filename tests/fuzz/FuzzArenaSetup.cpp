// Arena's Advanced Output setup, as the program takes it in: the setup file
// found from "AdvancedOutput.xml", its composition size and screens, the
// stage's slices made from them, their mapping data (every slice mapped as a
// Look scaled to its screen does) and their preview meshes.

#include "FuzzSupport.h"

#include "app/Look.h"
#include "app/StageScreen.h"
#include "resolume/ArenaSetupReader.h"
#include "resolume/MappingDataBuilder.h"
#include "resolume/PreviewMeshBuilder.h"

namespace
{
    void buildWhatTheStageWould (const ArenaSetup& setup)
    {
        juce::OwnedArray<StageScreen> screens;
        juce::OwnedArray<Look> looks;
        MappingModel model;
        model.stageWidth = setup.size.width;
        model.stageHeight = setup.size.height;

        for (auto& record : setup.screens)
        {
            auto* screen = screens.add (StageScreen::fromArenaScreen (record));
            model.screens.add (screen);

            auto* look = looks.add (new Look());
            look->setScaler (screen->getId());
            model.looks.add (look);
        }

        buildMappingData (model);

        std::vector<float> vertices;
        std::vector<std::uint32_t> indices;
        juce::Rectangle<float> area (0.0f, 0.0f, (float) setup.size.width, (float) setup.size.height);

        for (auto* screen : screens)
            for (auto* slice : screen->slices)
                PreviewMeshBuilder::appendSliceMesh (slice->getShape(), slice->getTransform().transform, slice->getInputPath(),
                                                     area.expanded (80.0f), area.getWidth(), area.getHeight(), vertices, indices);
    }
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto arenaFolder = FuzzSupport::home().getChildFile ("Documents/Resolume Arena");
    auto advancedOutput = arenaFolder.getChildFile ("Preferences/AdvancedOutput.xml");
    FuzzSupport::writeInput (advancedOutput, data, size);

    findScreenSetupFile (findArenaFolder());
    buildWhatTheStageWould (readArenaSetup (advancedOutput));
    return 0;
}
