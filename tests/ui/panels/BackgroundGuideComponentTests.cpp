/*
 * Tests the background guide panel. It checks the panel's layout with and without a guide, and
 * choosing a picture. It checks that a cancelled choice, a folder, an unreadable file or a damaged
 * file is refused while any guide there is stays. It checks selecting, locking, hiding and fading
 * the guide from its row and slider, and that the side bar's holder follows the panel's height.
 * The fixture replaces browseForImage, so no dialog opens and each folder the chooser would open
 * in is added to askedIn. GuidePictureChoiceTest instead answers each browse with a file the test
 * names, as a user would.
 */
#include "support/PictureData.h"
#include "tests/ui/panels/PanelTestSupport.h"
#include "ui/panels/BackgroundGuideComponent.h"
#include "ui/panels/SideBarComponent.h"

using namespace PanelTest;

namespace
{
    // The user's Desktop folder under the home directory, where the first chooser opens.
    juce::File desktop()
    {
        return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Desktop");
    }

    // The panel in a window, registered with a controller; the picture
    // chooser is answered by the test.
    class GuidePanelTest : public PanelTestBase
    {
    protected:
        GuidePanelTest()
        {
            // Created so that the Desktop exists as the default folder for the chooser.
            desktop().createDirectory();
            panel = std::make_unique<BackgroundGuideComponent>();
            window.addAndMakeVisible (*panel);
            // Records the folder the chooser would open in, and picks nothing.
            panel->browseForImage = [this] (const juce::String& folder) { askedIn.add (folder); };
            controller.addListener (panel.get());
        }

        ~GuidePanelTest() override
        {
            // Resetting here, in the body, destroys the panel before mouse and askedIn, which are
            // only destroyed after the body ends.
            panel.reset();
        }

        // Needs a guide to exist, since getGuide's result is used without a check.
        juce::int64 guideId() const     { return controller.getGuide()->getUid(); }

        void clickRowName()
        {
            auto& row = panel->getGuideRow();
            // Clicks the centre of the row's drag button, which is where a plain click on the row
            // lands.
            mouse.clickAt (row.dragButton, row.dragButton.getLocalBounds().toFloat().getCentre());
        }

        KorvController controller { KorvController::StartupJobs::skip };
        ToolkitTest::Window window { { 0, 0, 300, 300 } };
        std::unique_ptr<BackgroundGuideComponent> panel;
        juce::StringArray askedIn;
        ToolkitTest::Mouse mouse;
    };
}

TEST_F (GuidePanelTest, WithoutAGuideOnlyThePathLineAndTheBrowseButtonShow)
{
    // Without a guide the panel is only the path line, 240 by 30. The 20 by 20 browse button sits
    // 5 in from the top, and the label takes the 210 to its left.
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, 240, 30));
    EXPECT_EQ (panel->getBrowseButton().getBounds(), juce::Rectangle<int> (215, 5, 20, 20));
    EXPECT_EQ (panel->getFileLabel().getBounds(), juce::Rectangle<int> (0, 0, 210, 30));
    EXPECT_EQ (panel->getBrowseButton().getButtonText(), "...");
    EXPECT_FALSE (panel->getGuideRow().isVisible());
    EXPECT_FALSE (panel->getOpacitySlider().isVisible());
    EXPECT_FALSE (panel->getImage().isVisible());

    // With no guide there, the panel does not accept a picture dragged onto it.
    EXPECT_FALSE (panel->isInterestedInFileDrag ({ writePicture ("dropped.png").getFullPathName() }));
}

TEST_F (GuidePanelTest, AChosenPictureBecomesTheGuideAndTheNextChooserOpensInItsFolder)
{
    mouse.click (panel->getBrowseButton());
    ASSERT_EQ (askedIn.size(), 1);
    // No folder has been chosen yet, so the chooser opens on the Desktop.
    EXPECT_EQ (askedIn[0], desktop().getFullPathName()) << "the first chooser opens on the Desktop";

    auto picture = writePicture ("stage.png", 80, 40);
    panel->onGuideImageChosen (picture);

    ASSERT_TRUE (controller.hasGuide());
    EXPECT_EQ (lastUndoStep(), "Background Guide Added");
    // With a guide the panel grows from 30 to 200 tall.
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, 240, 200));
    EXPECT_EQ (panel->getFileLabel().getText(), picture.getFullPathName());
    EXPECT_EQ (panel->getLastFolder(), picture.getParentDirectory().getFullPathName());
    EXPECT_TRUE (panel->getImage().getImage().isValid());

    // Row on top, slider below, the picture down to the path line.
    EXPECT_EQ (panel->getGuideRow().getBounds(), juce::Rectangle<int> (0, 0, 240, 30));
    EXPECT_EQ (panel->getOpacitySlider().getBounds(), juce::Rectangle<int> (0, 30, 240, 30));
    EXPECT_EQ (panel->getImage().getBounds(), juce::Rectangle<int> (0, 60, 240, 110));
    EXPECT_EQ (panel->getFileLabel().getBounds(), juce::Rectangle<int> (0, 170, 210, 30));
    EXPECT_EQ (panel->getBrowseButton().getBounds(), juce::Rectangle<int> (215, 175, 20, 20));
    EXPECT_TRUE (panel->getGuideRow().isSelected()) << "a new guide is selected";

    mouse.click (panel->getBrowseButton());
    // The second chooser opens in the folder of the picture just chosen.
    EXPECT_EQ (askedIn[1], picture.getParentDirectory().getFullPathName());

    // Removing it shrinks the panel again.
    mouse.click (panel->getGuideRow().getRemoveButton());
    EXPECT_FALSE (controller.hasGuide());
    EXPECT_EQ (lastUndoStep(), "Background Guide Removed");
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, 240, 30));
    EXPECT_TRUE (panel->getFileLabel().getText().isEmpty());
}

TEST_F (GuidePanelTest, AGuideFromALoadedDocumentSetsTheChoosersFolder)
{
    auto picture = writePicture ("loaded/stage.png");
    // Sets the guide on the controller directly, as a loaded document would. Only the broadcast
    // below tells the panel about it.
    controller.replaceGuide (BackgroundSlice::fromImageFile (picture));
    controller.broadcast ([] (KorvController::Listener& l) { l.modelChanged(); });

    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, 240, 200));
    mouse.click (panel->getBrowseButton());
    // The chooser opens in the loaded picture's folder, and it opens only once.
    EXPECT_EQ (askedIn, juce::StringArray (picture.getParentDirectory().getFullPathName()));
}

TEST_F (GuidePanelTest, CancelledOrUnreadableChoicesKeepTheGuide)
{
    // An empty file is what a cancelled chooser gives. No guide is made, and the folder stays the
    // Desktop.
    panel->onGuideImageChosen ({});
    EXPECT_FALSE (controller.hasGuide());
    EXPECT_EQ (panel->getLastFolder(), desktop().getFullPathName());

    // A folder is no picture.
    panel->onGuideImageChosen (writePicture ("x.png").getParentDirectory());
    EXPECT_FALSE (controller.hasGuide());

    auto first = writePicture ("first.png");
    // A good guide is set first, so that the unreadable choice after it must leave that guide as
    // it is.
    panel->onGuideImageChosen (first);
    auto notAPicture = first.getSiblingFile ("notes.png");
    notAPicture.replaceWithText ("not a picture");
    panel->onGuideImageChosen (notAPicture);

    ASSERT_TRUE (controller.hasGuide());
    EXPECT_EQ (controller.getGuide()->getFile(), first);
    EXPECT_EQ (panel->getFileLabel().getText(), first.getFullPathName());
}

namespace
{
    // The chooser answers each click of the browse button with the file the
    // test names, as a user picking that file would.
    class GuidePictureChoiceTest : public GuidePanelTest
    {
    protected:
        GuidePictureChoiceTest()
        {
            // Answers at once, with whichever file choose last stored.
            panel->browseForImage = [this] (const juce::String&) { panel->onGuideImageChosen (chosen); };
        }

        void choose (const juce::File& file)
        {
            chosen = file;
            mouse.click (panel->getBrowseButton());
        }

        // Beside the pictures writePicture makes.
        static juce::File writeFile (const juce::String& name, const juce::MemoryBlock& data)
        {
            auto file = writePicture ("good.png").getSiblingFile (name);
            file.replaceWithData (data.getData(), data.getSize());
            return file;
        }

        juce::File chosen;
    };

    class DamagedGuidePictureTest : public GuidePictureChoiceTest,
                                    public ::testing::WithParamInterface<PictureData::Damaged>
    {
    };
}

TEST_F (GuidePictureChoiceTest, AChosenJpegBecomesTheGuide)
{
    // A JPEG is accepted as well as the PNGs made elsewhere, and it keeps its 80 by 60 size.
    auto picture = writeFile ("photo.jpg", PictureData::jpeg (80, 60));

    choose (picture);
    ASSERT_TRUE (controller.hasGuide());
    EXPECT_EQ (controller.getGuide()->getImage().getBounds(), juce::Rectangle<int> (0, 0, 80, 60));
    EXPECT_EQ (panel->getFileLabel().getText(), picture.getFullPathName());
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, 240, 200));
}

// A damaged picture is refused like a file that is no picture: without a
// guide none is made, and a guide there is stays.
TEST_P (DamagedGuidePictureTest, IsRefusedAndTheGuideThereStays)
{
    // Each parameter names a damaged file and makes its bytes.
    auto damaged = writeFile (GetParam().fileName, GetParam().make());
    auto good = writePicture ("good.png");

    // Refused with no guide there: the panel stays 30 tall and the path line stays empty.
    choose (damaged);
    EXPECT_FALSE (controller.hasGuide());
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, 240, 30));
    EXPECT_TRUE (panel->getFileLabel().getText().isEmpty());

    choose (good);
    ASSERT_TRUE (controller.hasGuide());
    const auto guideId = controller.getGuide()->getUid();

    // Refused with a guide there: the uid, the file, the path line and the last undo step all stay
    // as they were. So the refusal records no step.
    choose (damaged);
    ASSERT_TRUE (controller.hasGuide());
    EXPECT_EQ (controller.getGuide()->getUid(), guideId);
    EXPECT_EQ (controller.getGuide()->getFile(), good);
    EXPECT_EQ (panel->getFileLabel().getText(), good.getFullPathName());
    EXPECT_EQ (lastUndoStep(), "Background Guide Added");

    // The panel still answers: the guide can be removed.
    mouse.click (panel->getGuideRow().getRemoveButton());
    EXPECT_FALSE (controller.hasGuide());
}

// One test per damaged picture, each named by damagedName.
INSTANTIATE_TEST_SUITE_P (Pictures, DamagedGuidePictureTest, ::testing::ValuesIn (PictureData::damagedPictures()),
                          PictureData::damagedName);

TEST_F (GuidePanelTest, ClickingTheRowSelectsUnlessLocked)
{
    panel->onGuideImageChosen (writePicture ("stage.png"));
    auto id = guideId();
    // A newly added guide starts out selected.
    ASSERT_EQ (controller.getSelectedIds(), Ids { id });

    // A plain click on the selected guide empties the selection.
    clickRowName();
    EXPECT_TRUE (controller.getSelectedIds().isEmpty());
    EXPECT_FALSE (panel->getGuideRow().isSelected());

    clickRowName();
    EXPECT_EQ (controller.getSelectedIds(), Ids { id });
    EXPECT_TRUE (panel->getGuideRow().isSelected());

    // Locked: the click changes nothing and the row shows the real state.
    mouse.click (panel->getGuideRow().getLockButton());
    EXPECT_TRUE (controller.isLocked (id));
    EXPECT_EQ (lastUndoStep(), "Update Lock State");
    // The selection is emptied first, so the click on the locked row has something to change if it
    // were allowed to.
    controller.setSelection ({}, false, true);
    clickRowName();
    EXPECT_TRUE (controller.getSelectedIds().isEmpty());
    EXPECT_FALSE (panel->getGuideRow().isSelected());
}

TEST_F (GuidePanelTest, TheEyeHidesAndTheSliderSetsTheOpacity)
{
    panel->onGuideImageChosen (writePicture ("stage.png"));
    auto id = guideId();
    EXPECT_TRUE (panel->getGuideRow().isShown());

    mouse.click (panel->getGuideRow().getVisibilityButton());
    EXPECT_TRUE (controller.isHidden (id));
    EXPECT_FALSE (panel->getGuideRow().isShown());

    // Set with a synchronous notice so that the controller holds the value before the checks run.
    panel->getOpacitySlider().setValue (0.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (controller.getGuide()->getOpacity(), 0.0f);
    EXPECT_EQ (lastUndoStep(), "Background Guide Opacity Changed");
    EXPECT_TRUE (controller.hasGuide()) << "an invisible guide stays";

    // A change made elsewhere reaches the slider.
    controller.setGuideOpacity (0.6f);
    // Compared with a tolerance because the slider holds a double and the opacity is a float.
    EXPECT_NEAR (panel->getOpacitySlider().getValue(), 0.6, 1.0e-6);
}

TEST_F (GuidePanelTest, OneDragOfTheOpacitySliderIsOneUndoStepOfTheValueItEndsOn)
{
    // Records the guide's opacity every time the stage is told its items changed. This shows what
    // is drawn during the drag.
    struct StageStandIn : KorvController::Listener
    {
        void stageItemsChanged() override  { opacitiesShown.add (controller->getGuide()->getOpacity()); }
        juce::Array<float> opacitiesShown;
    } stage;

    panel->onGuideImageChosen (writePicture ("stage.png"));
    controller.addListener (&stage);
    auto& undo = FileLess::getUndoManager();
    // The history is cleared so that the only steps left are those the drag makes.
    undo.clearUndoHistory();

    // Reads the opacity stored in the document's "bgImage" child. getGuide() gives the value being
    // shown, which can run ahead of what is stored.
    auto stored = [this] { return BackgroundSlice::fromValueTree (controller.document.getChildWithName ("bgImage"))->getOpacity(); };
    const auto before = controller.getGuide()->getOpacity();
    ASSERT_FLOAT_EQ (stored(), before);

    auto& slider = panel->getOpacitySlider();
    // A point at the given share of the slider's width, halfway down its height.
    auto at = [&slider] (float proportion) { return juce::Point<float> ((float) slider.getWidth() * proportion, (float) slider.getHeight() / 2.0f); };

    mouse.press (slider, at (0.8f));

    // Five drag steps downward from 0.8. Each one changes the shown value at once and leaves the
    // stored value as it was.
    for (auto proportion : { 0.7f, 0.6f, 0.5f, 0.4f, 0.3f })
    {
        mouse.dragTo (slider, at (proportion));
        EXPECT_FLOAT_EQ (controller.getGuide()->getOpacity(), (float) slider.getValue()) << "shown at once";
        EXPECT_FLOAT_EQ (stored(), before) << "stored when the drag ends";
    }

    mouse.release (slider, at (0.3f));
    const auto after = (float) slider.getValue();

    EXPECT_LT (after, 0.5f);
    // At least one stage notice for each of the five drag steps.
    EXPECT_GE (stage.opacitiesShown.size(), 5);
    // The whole drag leaves exactly one undo step, which holds the value the drag ended on.
    EXPECT_EQ (undo.getUndoDescriptions(), juce::StringArray ({ "Background Guide Opacity Changed" }));
    EXPECT_FLOAT_EQ (stored(), after);
    EXPECT_FLOAT_EQ (controller.getGuide()->getOpacity(), after);

    // One undo brings back the value from before the drag and empties the history.
    ASSERT_TRUE (controller.undo());
    EXPECT_FLOAT_EQ (controller.getGuide()->getOpacity(), before);
    EXPECT_FALSE (undo.canUndo());

    // A click on the track is a step of its own.
    mouse.clickAt (slider, at (0.5f));
    EXPECT_EQ (undo.getUndoDescriptions(), juce::StringArray ({ "Background Guide Opacity Changed" }));
    EXPECT_FLOAT_EQ (stored(), (float) slider.getValue());
    EXPECT_NE (stored(), before);

    controller.removeListener (&stage);
}

TEST_F (GuidePanelTest, TheSideBarsHolderFollowsThePanelsSize)
{
    ToolkitTest::Window main { { 0, 0, 800, 600 } };
    SideBarComponent sideBar;
    main.addAndMakeVisible (sideBar);
    sideBar.setBounds (0, 50, 120, 550);
    controller.addListener (&sideBar);

    mouse.click (*sideBar.getTab (SideBarComponent::guideTab));
    // The holder sits right of the 120-wide side bar at its top, 50, and takes the panel's size:
    // 240 by 30 without a guide.
    EXPECT_EQ (sideBar.getPanelHolder().getBounds(), juce::Rectangle<int> (120, 50, 240, 30));

    sideBar.getGuidePanel().onGuideImageChosen (writePicture ("stage.png"));
    // After a guide is chosen the holder grows with the panel to 200 tall.
    EXPECT_EQ (sideBar.getPanelHolder().getBounds(), juce::Rectangle<int> (120, 50, 240, 200));
}
