/*
 * These tests cover the background guide: loading a picture, the opacity and remove operations,
 * and how the controller records each step in its document. Pictures makes real PNG and text files
 * in a fresh temporary folder. Counting subclasses BackgroundGuideController and counts each
 * firing of its two callbacks. The first two tests use that count and the guide's uid to show
 * which calls replace or report the guide. The third test drives a KorvController and reads the
 * bgImage child of its document, the shared undo manager's step names, the saved flag and the
 * selection.
 */
#include "app/BackgroundGuideController.h"
#include "app/Identifiers.h"
#include "app/KorvController.h"

#include <gtest/gtest.h>

namespace
{
    // Creates the folder on construction and deletes it with everything in it on destruction, so
    // each test starts and ends with no files of its own. getNonexistentChildFile picks a name
    // that does not exist yet, so two tests never share a folder.
    struct Pictures
    {
        Pictures()  { folder.createDirectory(); }
        ~Pictures() { folder.deleteRecursively(); }

        juce::File picture (const juce::String& name, int width, int height)
        {
            auto file = folder.getChildFile (name);
            // The last argument clears the pixels, so only the width and height make each picture
            // different.
            juce::Image image (juce::Image::RGB, width, height, true);
            juce::FileOutputStream out (file);
            juce::PNGImageFormat().writeImageToStream (image, out);
            return file;
        }

        juce::File text (const juce::String& name)
        {
            auto file = folder.getChildFile (name);
            file.replaceWithText ("not a picture");
            return file;
        }

        juce::File folder { juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("guide-pictures", {}) };
    };

    struct Counting : BackgroundGuideController
    {
        Counting()
        {
            // Each lambda only increments its counter, so a test reads how often a callback fired
            // by comparing the count before and after a call.
            guideCallback = [this] { ++guideCalls; };
            opacityCallback = [this] { ++opacityCalls; };
        }

        int guideCalls = 0, opacityCalls = 0;
    };
}

TEST (BackgroundGuideController, OnlyAReadablePictureReplacesTheGuide)
{
    Pictures pictures;
    Counting guides;

    guides.setGuideImage (pictures.picture ("first.png", 30, 20));
    ASSERT_TRUE (guides.hasGuide());
    EXPECT_EQ (guides.guideCalls, 1);
    auto firstId = guides.getGuide()->getUid();

    // The four rejected inputs are text under a .png name, a path that does not exist, a directory
    // and a default-constructed File. For each one the uid must stay the first guide's and the
    // callback count must stay at 1, so a failed load neither replaces the guide nor reports
    // anything.
    for (auto file : { pictures.text ("notes.png"), pictures.folder.getChildFile ("missing.png"), pictures.folder, juce::File() })
    {
        guides.setGuideImage (file);
        EXPECT_EQ (guides.getGuide()->getUid(), firstId) << file.getFullPathName();
        EXPECT_EQ (guides.guideCalls, 1);
    }

    guides.setGuideImage (pictures.picture ("second.png", 10, 10));
    // A readable picture replaces the guide with a new object, so the uid changes and the width
    // becomes the new picture's 10.
    EXPECT_NE (guides.getGuide()->getUid(), firstId);
    EXPECT_EQ (guides.getGuide()->getImage().getWidth(), 10);
    EXPECT_EQ (guides.guideCalls, 2);
}

TEST (BackgroundGuideController, RemovingAlwaysReportsAndOpacityNeedsAGuide)
{
    Pictures pictures;
    Counting guides;

    // With no guide present, removal still fires guideCallback, which is the first of the three
    // counted at the end of this test.
    guides.removeGuide();
    EXPECT_EQ (guides.guideCalls, 1);

    // With no guide, setting the opacity fires no callback.
    guides.setGuideOpacity (0.7f);
    EXPECT_EQ (guides.opacityCalls, 0);

    guides.setGuideImage (pictures.picture ("stage.png", 30, 20));
    // A new guide starts at opacity 0.15 until it is set.
    EXPECT_FLOAT_EQ (guides.getGuide()->getOpacity(), 0.15f);
    guides.setGuideOpacity (0.7f);
    EXPECT_FLOAT_EQ (guides.getGuide()->getOpacity(), 0.7f);
    EXPECT_EQ (guides.opacityCalls, 1);

    guides.removeGuide();
    EXPECT_FALSE (guides.hasGuide());
    // The three calls are the first removal, the added picture and this removal.
    EXPECT_EQ (guides.guideCalls, 3);
}

TEST (BackgroundGuideController, TheControllerStoresOnlyTheGuideAndMarksTheDocumentChanged)
{
    Pictures pictures;
    KorvController controller { KorvController::StartupJobs::skip };
    auto& undo = FileLess::getUndoManager();
    auto looksBefore = controller.document.getChildWithName (Ids::looks).createCopy();

    controller.setGuideImage (pictures.picture ("stage.png", 30, 20));
    auto stored = controller.document.getChildWithName (Ids::bgImage);
    ASSERT_TRUE (stored.isValid());
    EXPECT_EQ (stored["file"].toString(), pictures.folder.getChildFile ("stage.png").getFullPathName());
    EXPECT_EQ (undo.getUndoDescription(), "Background Guide Added");
    EXPECT_FALSE (controller.saved);
    // Adding the guide makes it the only selected item.
    EXPECT_EQ (controller.getSelectedIds(), juce::Array<juce::int64> (controller.getGuide()->getUid()));

    controller.setGuideOpacity (0.5f);
    // The opacity is written into the stored bgImage child, and the Looks subtree stays equivalent
    // to its earlier copy.
    EXPECT_DOUBLE_EQ ((double) controller.document.getChildWithName (Ids::bgImage)["opacity"], 0.5);
    EXPECT_EQ (undo.getUndoDescription(), "Background Guide Opacity Changed");
    EXPECT_TRUE (controller.document.getChildWithName (Ids::looks).isEquivalentTo (looksBefore));

    controller.removeGuide();
    EXPECT_FALSE (controller.document.getChildWithName (Ids::bgImage).isValid());
    EXPECT_EQ (undo.getUndoDescription(), "Background Guide Removed");

    // Undo brings the stored guide back into the document.
    ASSERT_TRUE (undo.undo());
    EXPECT_TRUE (controller.document.getChildWithName (Ids::bgImage).isValid());
}
