/*
 * These tests cover how BackgroundSlice is built from an image file and from a ValueTree, and how
 * it is turned back into a tree. PictureFolder writes real PNG pictures into a fresh folder. Other
 * files come from the support helpers: a JPEG from PictureData and a FIFO from HostileFiles. A
 * readable file must give a guide with fixed defaults and a placement derived from the picture's
 * size. Every other input, whether passed as a File or named by the tree's "file" property, must
 * give nullptr and must not block.
 */
#include "app/BackgroundSlice.h"

#include "SliceTestHelpers.h"
#include "support/HostileFiles.h"
#include "support/PictureData.h"

#include <juce_gui_basics/juce_gui_basics.h>

using namespace sliceTests;

namespace
{
    // Lives in a fresh folder under the user's home directory and is removed with its contents on
    // destruction. Passing false to getNonexistentChildFile means any number added to make the
    // name unique is appended without brackets.
    struct PictureFolder
    {
        PictureFolder()  { folder.createDirectory(); }
        ~PictureFolder() { folder.deleteRecursively(); }

        juce::File writePicture (const juce::String& name, int width, int height) const
        {
            // The pixels are cleared, so only the width and height vary between pictures.
            juce::Image image (juce::Image::RGB, width, height, true);
            auto file = folder.getChildFile (name);
            juce::FileOutputStream out (file);
            juce::PNGImageFormat().writeImageToStream (image, out);
            return file;
        }

        juce::File folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                                .getNonexistentChildFile ("guide-pictures", {}, false);
    };
}

TEST (BackgroundSlice, CentresThePictureOnTheStage)
{
    PictureFolder pictures;
    auto file = pictures.writePicture ("stage.png", 1001, 600);

    auto guide = BackgroundSlice::fromImageFile (file);
    ASSERT_NE (guide, nullptr);
    EXPECT_EQ (guide->getName(), "Background Guide");
    // A new guide always has the name "Background Guide" and opacity 0.15. It keeps the File it
    // came from, and its shape is the picture's own rectangle at the origin.
    EXPECT_FLOAT_EQ (guide->getOpacity(), 0.15f);
    EXPECT_EQ (guide->getFile(), file);
    EXPECT_EQ (guide->getImage().getWidth(), 1001);
    EXPECT_EQ (guide->getShape().getBounds(), juce::Rectangle<float> (0.0f, 0.0f, 1001.0f, 600.0f));
    // The expected offsets are 46340 minus half of each side. The odd width's half is taken as
    // 500, so 46340 - 500 = 45840, and the height gives 46340 - 300 = 46040.
    EXPECT_EQ (guide->getTransform().transform, juce::AffineTransform::translation (45840.0f, 46040.0f));
    EXPECT_EQ (guide->getTransform().rotation, 0.0f);
}

TEST (BackgroundSlice, NoGuideWithoutAReadablePicture)
{
    PictureFolder pictures;
    // The text file is named .png, so the name alone does not make a file usable.
    auto text = pictures.folder.getChildFile ("notes.png");
    text.replaceWithText ("not a picture");

    // Nothing ever writes to it: reading it would wait for ever.
    auto fifo = pictures.folder.getChildFile ("pipe.png");
    ASSERT_TRUE (HostileFiles::makeFifo (fifo));

    // The five inputs are text, a FIFO, a directory, a missing file and a default File. Each must
    // give nullptr, and the FIFO case must also return rather than wait for data that never comes.
    for (auto& file : { text, fifo, pictures.folder, pictures.folder.getChildFile ("missing.png"), juce::File() })
    {
        SCOPED_TRACE (file.getFullPathName());
        EXPECT_EQ (BackgroundSlice::fromImageFile (file), nullptr);
    }
}

TEST (BackgroundSlice, AJpegPictureMakesAGuideToo)
{
    PictureFolder pictures;
    auto file = pictures.folder.getChildFile ("photo.jpg");
    // The JPEG bytes come from the PictureData helper. It is the only non-PNG input here, and the
    // check is that it survives both loading paths.
    const auto data = PictureData::jpeg (64, 48);
    ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));

    auto guide = BackgroundSlice::fromImageFile (file);
    ASSERT_NE (guide, nullptr);
    EXPECT_EQ (guide->getImage().getBounds(), juce::Rectangle<int> (0, 0, 64, 48));

    // The guide is rebuilt from its own tree, which reopens the JPEG file from the stored path,
    // and must give the same 64 by 48 image.
    auto back = BackgroundSlice::fromValueTree (guide->toValueTree());
    ASSERT_NE (back, nullptr);
    EXPECT_EQ (back->getImage().getBounds(), juce::Rectangle<int> (0, 0, 64, 48));
}

TEST (BackgroundSlice, TreeRoundTrip)
{
    PictureFolder pictures;
    auto guide = BackgroundSlice::fromImageFile (pictures.writePicture ("stage.png", 40, 30));
    ASSERT_NE (guide, nullptr);
    guide->setOpacity (0.6f);
    auto placement = guide->getTransform();
    // The rotation goes into the matrix, about the point 46340, 46340, and is also kept separately
    // in rotation. Both must come back after the round trip.
    placement.transform = placement.transform.rotated (0.3f, 46340.0f, 46340.0f);
    placement.rotation = 0.3f;
    guide->setTransform (placement);

    auto tree = guide->toValueTree();
    ASSERT_TRUE (tree.hasType ("bgImage"));
    // The property order is checked by index: name, uid, file, opacity. The shape is checked as
    // the only child.
    const char* names[] { "name", "uid", "file", "opacity" };

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (tree.getPropertyName (i).toString(), names[i]);

    ASSERT_EQ (tree.getNumChildren(), 1);
    EXPECT_TRUE (tree.getChild (0).hasType ("shape"));

    auto xml = tree.createXml();
    // The tree goes through XML text and back. The transform and path are compared within a
    // tolerance, but the rotation, opacity and uid are compared as equal.
    auto back = BackgroundSlice::fromValueTree (juce::ValueTree::fromXml (*xml));
    ASSERT_NE (back, nullptr);
    EXPECT_EQ (back->getUid(), guide->getUid());
    EXPECT_EQ (back->getName(), "Background Guide");
    EXPECT_EQ (back->getFile(), guide->getFile());
    EXPECT_FLOAT_EQ (back->getOpacity(), 0.6f);
    EXPECT_EQ (back->getImage().getWidth(), 40);
    expectTransformNear (back->getTransform().transform, guide->getTransform().transform, 0.05f);
    EXPECT_EQ (back->getTransform().rotation, 0.3f);
    expectPathNear (back->getShape(), guide->getShape());
}

TEST (BackgroundSlice, NoGuideWhenTheTreeNamesNoUsablePicture)
{
    PictureFolder pictures;
    auto picture = pictures.writePicture ("stage.png", 8, 8);
    // The tree comes from a real 8 by 8 picture, and each case rewrites only "file". The final
    // reset to the real path shows that every other property in the tree was still usable.
    auto tree = BackgroundSlice::fromImageFile (picture)->toValueTree();

    struct Case { const char* what; juce::String file; };
    // Six kinds of path: a deleted file, a directory, an empty string, a Windows drive path, a
    // relative name and a FIFO. None of them may give a guide.
    const Case cases[] {
        { "deleted picture",         pictures.folder.getChildFile ("gone.png").getFullPathName() },
        { "a folder",                pictures.folder.getFullPathName() },
        { "empty name",              {} },
        { "written on Windows",      "C:\\Users\\me\\Pictures\\stage.png" },
        { "relative path",           "stage.png" },
        { "a FIFO",                  pictures.folder.getChildFile ("pipe.png").getFullPathName() },
    };
    // The FIFO is made after the case list is built, which works because the cases hold only the
    // path string.
    ASSERT_TRUE (HostileFiles::makeFifo (pictures.folder.getChildFile ("pipe.png")));

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        tree.setProperty ("file", c.file, nullptr);
        EXPECT_EQ (BackgroundSlice::fromValueTree (tree), nullptr);
    }

    tree.setProperty ("file", picture.getFullPathName(), nullptr);
    EXPECT_NE (BackgroundSlice::fromValueTree (tree), nullptr);
}
