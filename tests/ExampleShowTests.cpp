/*
 * Checks that the sample Arena folder reads as a 1920 by 1080 setup with two screens and four
 * named slices. It also checks that, once copied into an empty Documents folder, a controller
 * takes it as its stage.
 */
#include <gtest/gtest.h>

#include "app/KorvController.h"
#include "platform/SystemFolders.h"
#include "resolume/ArenaSetupReader.h"

// The sample Arena folder in examples/ is how people try the program without
// Arena: it has to stay readable as the reader changes.
namespace
{
    juce::File exampleArenaFolder()
    {
        return juce::File (KORV_EXAMPLES_DIR).getChildFile ("Resolume Arena");
    }

    juce::StringArray sliceNames (const ArenaScreen& screen)
    {
        juce::StringArray names;

        for (auto& slice : screen.slices)
            names.add (slice.name);

        // Sorting makes the comparison independent of the order the slices appear in the setup
        // file.
        names.sort (false);
        return names;
    }
}

TEST (ExampleShow, TheSampleArenaFolderHoldsAReadableSetup)
{
    auto setupFile = findScreenSetupFile (exampleArenaFolder());
    // The setup must be found by searching the folder, not only read from a known path.
    ASSERT_EQ (setupFile, exampleArenaFolder().getChildFile ("Preferences/AdvancedOutput.xml"));

    auto setup = readArenaSetup (setupFile);
    ASSERT_TRUE (setup.wasRead);
    EXPECT_EQ (setup.size.width, 1920);
    EXPECT_EQ (setup.size.height, 1080);
    ASSERT_EQ (setup.screens.size(), 2);
    EXPECT_EQ (setup.screens[0].name, "Stage");
    EXPECT_EQ (setup.screens[1].name, "Floor");
    EXPECT_EQ (sliceNames (setup.screens[0]), juce::StringArray ({ "Centre", "Left Wing", "Right Wing" }));
    EXPECT_EQ (sliceNames (setup.screens[1]), juce::StringArray ("Floor Strip"));

    for (auto& screen : setup.screens)
        for (auto& slice : screen.slices)
        {
            // An empty outline would read without error yet map nothing, so each slice must have
            // real input and output extents.
            EXPECT_FALSE (slice.getInputOutline().getBounds().isEmpty()) << slice.name;
            EXPECT_FALSE (slice.outputShape.getBounds().isEmpty()) << slice.name;
        }
}

TEST (ExampleShow, CopiedIntoTheDocumentsFolderItBecomesTheStage)
{
    auto documents = platform::getUserDocumentsFolder();
    // The copy has to land in an empty Documents folder, so the controller finds no earlier
    // document or setup.
    documents.deleteRecursively();
    ASSERT_TRUE (exampleArenaFolder().copyDirectoryTo (documents.getChildFile ("Resolume Arena")));

    {
        KorvController controller (KorvController::StartupJobs::skip);
        // Four slices: the three on the Stage screen and the one Floor Strip.
        EXPECT_EQ (controller.getSliceCount(), 4);
        EXPECT_EQ (controller.getStageWidth(), 1920);
        EXPECT_EQ (controller.getStageHeight(), 1080);
    }

    documents.deleteRecursively();
}
