/*
 * Tests InputSliceController against a scratch folder. Each test writes Arena setup files under a
 * setups folder and saves input presets from them into an inputs folder. It then calls
 * reloadPresets and reads names, resolutions and slices back. Lookups only reflect the disk after
 * reloadPresets, so every test reloads before it queries. The failure tests check that savePreset
 * returns a result with a message and leaves any earlier preset exactly as it was on disk.
 */
#include "app/InputSliceController.h"

#include "support/HostileFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
    // Resolves a file in the arena subfolder of the directory named by the KORV_TEST_FIXTURES_DIR
    // macro.
    juce::File fixture (const char* name)
    {
        return juce::File (KORV_TEST_FIXTURES_DIR).getChildFile ("arena").getChildFile (name);
    }

    // Builds one Arena Slice element with a Name param and a 100 x 50 input rectangle whose left
    // edge is at x; for x = 200 the corners are (200,0), (300,0), (300,50) and (200,50).
    juce::String sliceXml (int id, const juce::String& name, int x)
    {
        return "<Slice uniqueId=\"" + juce::String (id) + "\"><Params name=\"Common\"><Param name=\"Name\" value=\"" + name
             + "\"/></Params><InputRect orientation=\"0\"><v x=\"" + juce::String (x) + "\" y=\"0\"/><v x=\""
             + juce::String (x + 100) + "\" y=\"0\"/><v x=\"" + juce::String (x + 100) + "\" y=\"50\"/><v x=\""
             + juce::String (x) + "\" y=\"50\"/></InputRect></Slice>";
    }

    // An Arena setup with two screens: "A" (ids 11, 12) and "B" (id 21), on a 3840 x 2160 composition.
    juce::String twoScreenSetup()
    {
        // Screen A lists slice 12 before slice 11. The first test expects 11, 12, 21, so the
        // reader reverses the layers within a screen but keeps the screens in file order.
        return "<XmlState name=\"Show\"><screensetup name=\"ScreenSetup\">"
               "<CurrentCompositionTextureSize width=\"3840\" height=\"2160\"/><screens>"
               "<Screen name=\"A\" uniqueId=\"1\"><layers>" + sliceXml (12, "A2", 200) + sliceXml (11, "A1", 0) + "</layers></Screen>"
               "<Screen name=\"B\" uniqueId=\"2\"><layers>" + sliceXml (21, "B1", 400) + "</layers></Screen>"
               "</screens></screensetup></XmlState>";
    }

    class InputSliceControllerTest : public ::testing::Test
    {
    protected:
        void TearDown() override { scratch.deleteRecursively(); }

        juce::File writeSetup (const juce::String& fileName, const juce::String& content)
        {
            auto file = setups.getChildFile (fileName);
            file.getParentDirectory().createDirectory();
            file.replaceWithText (content);
            return file;
        }

        void writePreset (const juce::String& relativePath, const juce::String& content)
        {
            auto file = inputs.getChildFile (relativePath);
            file.getParentDirectory().createDirectory();
            file.replaceWithText (content);
        }

        // getNonexistentChildFile picks an unused name in the temp folder, so a run never meets
        // leftovers from another run. Members initialise in declaration order, so scratch exists
        // before inputs and setups are derived from it, and inputs exists before the controller
        // takes it.
        juce::File scratch { juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("inputs-test", "") };
        juce::File inputs { scratch.getChildFile ("inputs") };
        juce::File setups { scratch.getChildFile ("setups") };
        InputSliceController controller { inputs };
    };
}

TEST_F (InputSliceControllerTest, APresetHoldsTheSetupsResolutionAndSlicesInScreenOrder)
{
    auto setup = writeSetup ("Show.xml", twoScreenSetup());

    ASSERT_TRUE (controller.savePreset (setup).wasOk());
    auto file = inputs.getChildFile ("Show ROI.xml");
    ASSERT_TRUE (file.existsAsFile());

    auto text = file.loadFileAsString();
    // The preset starts directly with the input root, which carries the resolution as "width,
    // height", and it has no XML declaration. Line endings must be CRLF only: once every CRLF pair
    // is removed, no lone LF or CR may remain.
    EXPECT_TRUE (text.startsWith ("<input resolution=\"3840, 2160\">")) << text;
    EXPECT_FALSE (text.contains ("<?xml"));
    EXPECT_TRUE (text.contains ("\r\n"));
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\r'));

    controller.reloadPresets();

    EXPECT_EQ (controller.getPresetNames(), juce::StringArray ("Show ROI"));
    EXPECT_EQ (controller.getPresetResolution ("Show ROI"), std::make_pair (3840, 2160));
    // The reader keeps each screen's slices last layer first.
    EXPECT_EQ (controller.getPresetSliceIds ("Show ROI"), (juce::Array<juce::int64> { 11, 12, 21 }));
    EXPECT_EQ (controller.getPresetSliceNames ("Show ROI"), juce::StringArray ("A1", "A2", "B1"));

    auto slice = controller.getPresetSlice ("Show ROI", "B1");
    ASSERT_TRUE (slice.isValid());
    EXPECT_EQ (slice.getType().toString(), "slice");
    EXPECT_EQ ((juce::int64) slice["uid"], 21);
    EXPECT_TRUE (slice.getChildWithName ("inputPath").isValid());
    // The slice returns as a standalone tree with no parent, typed slice, with its uid and its
    // inputPath child.
    EXPECT_FALSE (slice.getParent().isValid());

    // Lookups are case sensitive for both the preset name and the slice name.
    EXPECT_FALSE (controller.getPresetSlice ("Show ROI", "b1").isValid());
    EXPECT_FALSE (controller.getPresetSlice ("show roi", "B1").isValid());
}

TEST_F (InputSliceControllerTest, SavingTwiceKeepsOneFileAndOnlyTheLastExtensionGoes)
{
    // Only the last extension of a setup name with two dots is dropped. A second save overwrites
    // the same file, so the folder holds one entry.
    auto setup = writeSetup ("Show.2024.xml", fixture ("screens.xml").loadFileAsString());

    ASSERT_TRUE (controller.savePreset (setup).wasOk());
    ASSERT_TRUE (controller.savePreset (setup).wasOk());
    controller.reloadPresets();

    EXPECT_EQ (inputs.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    EXPECT_EQ (controller.getPresetNames(), juce::StringArray ("Show.2024 ROI"));
    EXPECT_EQ (controller.getPresetResolution ("Show.2024 ROI"), std::make_pair (2560, 1440));
    EXPECT_EQ (controller.getPresetSliceIds ("Show.2024 ROI"), (juce::Array<juce::int64> { 103, 102, 101, 301 }));
}

TEST_F (InputSliceControllerTest, APresetIsNamedAfterTheSetupExactlyAsItIsNamed)
{
    // Names a Windows user may well give a setup; "Stage #2" and "Stage 2"
    // are different setups and must never share one preset.
    const juce::StringArray names { "Stage #2", "Stage 2", "Show, Act 1", "tour@venue: 2024", "What?*<>|\"",
                                    " spaced  out ", "Bühne \u00e9t\u00e9", "back\\slash", "..", "." };

    // Every name must map verbatim to inputs/<name> ROI.xml and save successfully. This includes
    // names with reserved path characters, surrounding spaces, non-ASCII letters, or dots only.
    // The count check afterwards catches two names that land on one file.
    for (auto& name : names)
    {
        SCOPED_TRACE (name);
        auto setup = writeSetup (name + ".xml", twoScreenSetup());
        EXPECT_EQ (controller.getPresetFileFor (setup), inputs.getChildFile (name + " ROI.xml"));
        EXPECT_TRUE (controller.savePreset (setup).wasOk());
    }

    controller.reloadPresets();
    auto presetNames = controller.getPresetNames();
    EXPECT_EQ (presetNames.size(), names.size());

    for (auto& name : names)
        EXPECT_TRUE (presetNames.contains (name + " ROI")) << name;
}

TEST_F (InputSliceControllerTest, ASetupWithoutSlicesNeverReplacesAGoodPreset)
{
    ASSERT_TRUE (controller.savePreset (writeSetup ("Show.xml", twoScreenSetup())).wasOk());
    auto preset = inputs.getChildFile ("Show ROI.xml");
    auto good = preset.loadFileAsString();

    // Two fixture files and two inline texts, none with a usable slice. Each is written under
    // other/ with the same file name as the good setup. A save from any of them that still wrote
    // would land on Show ROI.xml, which the comparison with good would catch.
    juce::StringArray badContents { fixture ("no-screen-setup.xml").loadFileAsString(),
                                    fixture ("malformed.xml").loadFileAsString(),
                                    "<XmlState><screensetup><screens><Screen name=\"Empty\" uniqueId=\"5\"/></screens></screensetup></XmlState>",
                                    "" };

    for (auto& content : badContents)
    {
        auto result = controller.savePreset (writeSetup ("other/Show.xml", content));
        EXPECT_TRUE (result.failed()) << content;
        EXPECT_FALSE (result.getErrorMessage().isEmpty());
        EXPECT_EQ (preset.loadFileAsString(), good);
    }

    // A setup path that does not exist fails the same way and also leaves the preset alone.
    EXPECT_TRUE (controller.savePreset (setups.getChildFile ("gone/Show.xml")).failed());
    EXPECT_EQ (preset.loadFileAsString(), good);
}

TEST_F (InputSliceControllerTest, AFailedWriteIsReportedAndLeavesThePreviousPreset)
{
    auto setup = writeSetup ("Show.xml", twoScreenSetup());

    // The preset's place is taken by a folder: nothing can be written there.
    inputs.getChildFile ("Show ROI.xml").createDirectory();
    EXPECT_TRUE (controller.savePreset (setup).failed());
    // The failed save must not have removed the folder standing in the preset's place.
    EXPECT_TRUE (inputs.getChildFile ("Show ROI.xml").isDirectory());

    // The "inputs" folder cannot be made because a file has its name.
    auto blockedFolder = scratch.getChildFile ("blocked");
    blockedFolder.replaceWithText ("not a folder");
    // A controller whose inputs path is an existing plain file can neither save nor list presets.
    // The file's text stays as it was.
    InputSliceController blocked (blockedFolder);

    EXPECT_TRUE (blocked.savePreset (setup).failed());
    EXPECT_EQ (blockedFolder.loadFileAsString(), "not a folder");
    blocked.reloadPresets();
    EXPECT_TRUE (blocked.getPresetNames().isEmpty());
}

TEST_F (InputSliceControllerTest, AReadOnlyPresetIsNeverReplaced)
{
    auto setup = writeSetup ("Show.xml", twoScreenSetup());
    auto preset = inputs.getChildFile ("Show ROI.xml");
    writePreset ("Show ROI.xml", "<input resolution=\"1, 1\"/>");
    // Mode 0444 makes the preset read-only through POSIX chmod. The save must fail without
    // changing the text, so it may not get round the mode by deleting and recreating the file.
    ASSERT_EQ (::chmod (preset.getFullPathName().toRawUTF8(), 0444), 0);

    EXPECT_TRUE (controller.savePreset (setup).failed());
    EXPECT_EQ (preset.loadFileAsString(), "<input resolution=\"1, 1\"/>");
}

TEST_F (InputSliceControllerTest, ReloadFindsEveryInputRootBelowTheFolderInPathOrder)
{
    // Presets are found recursively, and an upper-case .XML extension counts. Files with another
    // root element, truncated XML, a non-.xml extension or empty content are skipped. Names drop
    // both folder and extension and come back in path order: a, b, then sub/deeper/c.
    writePreset ("b.xml", "<input resolution=\"100, 50\"><slice name=\"S\" uid=\"1\"/></input>");
    writePreset ("a.xml", "<input resolution=\"200, 60\"><slice name=\"T\" uid=\"2\"/></input>");
    writePreset ("sub/deeper/c.XML", "<input resolution=\"300, 70\"/>");
    writePreset ("prefs.xml", "<preferences><app version=\"1.5.3\"/></preferences>");
    writePreset ("broken.xml", "<input resolution=\"1, 1\"><slice name=\"S\" uid=\"9\"/><sli");
    writePreset ("notes.txt", "<input/>");
    writePreset ("empty.xml", "");

    controller.reloadPresets();
    EXPECT_EQ (controller.getPresetNames().joinIntoString ("|"), "a|b|c");

    // Files change on disk; a reload reads them afresh.
    inputs.getChildFile ("a.xml").deleteFile();
    controller.reloadPresets();
    EXPECT_EQ (controller.getPresetNames().joinIntoString ("|"), "b|c");
}

TEST_F (InputSliceControllerTest, HostileFilesAreSkippedWithoutCrashingOrBlocking)
{
    // Besides truncated and deeply or strangely nested XML from HostileFiles, a FIFO and a link to
    // /dev/zero would block or never end if read to completion. reloadPresets must return and list
    // only good.
    writePreset ("good.xml", "<input resolution=\"100, 50\"><slice name=\"S\" uid=\"1\"/></input>");
    writePreset ("cut.xml", "<input resolution=\"1, 1\"");
    writePreset ("deep.xml", HostileFiles::deeplyNested ("<input resolution=\"1, 1\">"));
    writePreset ("quote.xml", HostileFiles::nestedBehindAStrayQuote ("input"));
    writePreset ("entity.xml", HostileFiles::nestedInAnEntityName ("input"));
    ASSERT_TRUE (HostileFiles::makeFifo (inputs.getChildFile ("fifo.xml")));
    ASSERT_TRUE (HostileFiles::linkToDevZero (inputs.getChildFile ("zero.xml")));

    controller.reloadPresets();
    EXPECT_EQ (controller.getPresetNames().joinIntoString ("|"), "good");
}

TEST_F (InputSliceControllerTest, PresetsSharingANameAnswerTogether)
{
    // Two files with the same base name in different folders both appear in the names list. A
    // lookup by that name takes its resolution from the first file in path order and joins the
    // slice ids and names of both files. For the duplicated slice name R it returns the first
    // file's slice, uid 2. A negative uid such as -4 survives the round trip.
    writePreset ("Show ROI.xml", "<input resolution=\"1920, 1080\"><slice name=\"L\" uid=\"1\"/><slice name=\"R\" uid=\"2\"/></input>");
    writePreset ("old/Show ROI.xml", "<input resolution=\"1280, 720\"><slice name=\"R\" uid=\"3\"/><slice name=\"X\" uid=\"-4\"/></input>");
    controller.reloadPresets();

    EXPECT_EQ (controller.getPresetNames(), juce::StringArray ("Show ROI", "Show ROI"));
    EXPECT_EQ (controller.getPresetResolution ("Show ROI"), std::make_pair (1920, 1080));
    EXPECT_EQ (controller.getPresetSliceIds ("Show ROI"), (juce::Array<juce::int64> { 1, 2, 3, -4 }));
    EXPECT_EQ (controller.getPresetSliceNames ("Show ROI"), juce::StringArray ("L", "R", "R", "X"));
    EXPECT_EQ ((int) controller.getPresetSlice ("Show ROI", "R")["uid"], 2);
    EXPECT_EQ ((int) controller.getPresetSlice ("Show ROI", "X")["uid"], -4);
}

TEST_F (InputSliceControllerTest, ResolutionTextsAndUnknownNames)
{
    // Resolution text is split at the comma, and surrounding spaces are ignored. A missing height
    // reads as 0, and non-numeric or empty text reads as (0, 0).
    struct Case { const char* text; std::pair<int, int> expected; };
    const Case cases[] { { "3840, 2160", { 3840, 2160 } },
                         { "3840,2160",  { 3840, 2160 } },
                         { " 1280 ,  720", { 1280, 720 } },
                         { "3840",       { 3840, 0 } },
                         { "wide, tall", { 0, 0 } },
                         { "",           { 0, 0 } } };

    for (int i = 0; i < juce::numElementsInArray (cases); ++i)
        writePreset ("p" + juce::String (i) + ".xml",
                     "<input resolution=\"" + juce::String (cases[i].text) + "\"/>");

    controller.reloadPresets();

    for (int i = 0; i < juce::numElementsInArray (cases); ++i)
        EXPECT_EQ (controller.getPresetResolution ("p" + juce::String (i)), cases[i].expected) << cases[i].text;

    // Unknown preset names give (0, 0), empty lists and an invalid tree rather than failing.
    EXPECT_EQ (controller.getPresetResolution ("nothing"), std::make_pair (0, 0));
    EXPECT_TRUE (controller.getPresetSliceIds ("nothing").isEmpty());
    EXPECT_TRUE (controller.getPresetSliceNames ("nothing").isEmpty());
    EXPECT_FALSE (controller.getPresetSlice ("nothing", "S").isValid());
}

TEST_F (InputSliceControllerTest, AMissingFolderGivesNoPresetsAndTheFirstSaveMakesIt)
{
    // Deleting inputs first shows that reload copes with a missing folder and that savePreset
    // creates the folder on its first write.
    inputs.deleteRecursively();
    controller.reloadPresets();
    EXPECT_TRUE (controller.getPresetNames().isEmpty());

    ASSERT_TRUE (controller.savePreset (writeSetup ("AdvancedOutput.xml", twoScreenSetup())).wasOk());
    controller.reloadPresets();
    EXPECT_EQ (controller.getPresetNames(), juce::StringArray ("AdvancedOutput ROI"));
}

TEST (InputSliceControllerDefaults, PresetsLiveInTheProgramFoldersInputsFolder)
{
    // The no-argument constructor places the inputs folder under a fixed parent folder name. The
    // preset file name is the setup name without its extension plus " ROI.xml".
    InputSliceController controller;
    EXPECT_EQ (controller.getInputsFolder().getFileName(), "inputs");
    EXPECT_EQ (controller.getInputsFolder().getParentDirectory().getFileName(), "Korvantis");
    EXPECT_EQ (controller.getPresetFileFor (juce::File ("/x/AdvancedOutput.xml")).getFileName(), "AdvancedOutput ROI.xml");
}
