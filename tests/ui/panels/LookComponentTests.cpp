/*
 * Tests the inspector's Look panel: its name label, its next, previous and add-focal buttons, the
 * input row offering Manual, presets and Create..., and the content size field. The fixture swaps
 * browseForOutputSetup for a hook that only records the folder asked for. A test therefore drives
 * Create... and then answers with onOutputSetupChosen, passing a file, or an empty one for a
 * cancel. copySetup puts Arena setup fixtures under the home directory, and chooseInput picks an
 * input entry by its text. The tests check both the Look held by the controller and what the panel
 * shows, along with the undo step named for each change.
 */
#include "tests/ui/panels/InspectorTestSupport.h"
#include "tests/ui/toolkit/DrawnText.h"

using namespace InspectorTest;

namespace
{
    class LookPanelTest : public InspectorTestBase
    {
    protected:
        LookPanelTest()
        {
            // No file browser opens: each request only appends the folder's full path to askedIn,
            // which the tests count and inspect.
            panel().browseForOutputSetup = [this] (const juce::File& folder) { askedIn.add (folder.getFullPathName()); };
        }

        LookComponent& panel()          { return inspector.getLookPanel(); }
        juce::ComboBox& inputBox()      { return panel().getInputSelection().getComboBox(); }

        // Collects every item text of the input box in order, so whole lists can be compared.
        juce::StringArray inputItems()
        {
            juce::StringArray items;

            for (int i = 0; i < inputBox().getNumItems(); ++i)
                items.add (inputBox().getItemText (i));

            return items;
        }

        void chooseInput (const juce::String& text)
        {
            auto items = inputItems();
            // An ASSERT inside a helper returns only from the helper: when the text is missing, a
            // failure is recorded and nothing is chosen.
            ASSERT_TRUE (items.contains (text)) << text;
            choose (panel().getInputSelection(), items.indexOf (text));
        }

        // Copies an Arena fixture to the path under the home directory, creating its folders
        // first, and returns the copy.
        juce::File copySetup (const juce::String& fixture, const juce::String& path)
        {
            auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (path);
            file.getParentDirectory().createDirectory();
            juce::File (KORV_TEST_FIXTURES_DIR).getChildFile ("arena").getChildFile (fixture).copyFileTo (file);
            return file;
        }

        juce::StringArray askedIn;
    };
}

TEST_F (LookPanelTest, WithoutPresetsTheInputRowOffersManualAndCreate)
{
    EXPECT_EQ (panel().getBounds(), juce::Rectangle<int> (0, 0, 350, 140));
    EXPECT_TRUE (panel().getInputSelection().isVisible());
    // Without presets, the list holds only Manual and Create....
    EXPECT_EQ (inputItems(), juce::StringArray ("Manual", "Create..."));
    EXPECT_EQ (inputBox().getText(), "Manual");
    EXPECT_TRUE (panel().getContentSize().isVisible());
    EXPECT_EQ (panel().getNameLabel().getText(), "Look 1");
    EXPECT_EQ (panel().getContentSize().getPoint(), juce::Point<float> (1920, 1080));

    // The header buttons run right to left from x 312 in 30-pixel steps, each 26 wide, leaving the
    // name label 240 wide from x 10. The input row (y 70) and the content size (y 100) follow, 30
    // high each.
    EXPECT_EQ (panel().getNextButton().getBounds(), juce::Rectangle<int> (312, 10, 26, 60));
    EXPECT_EQ (panel().getPreviousButton().getBounds(), juce::Rectangle<int> (282, 10, 26, 60));
    EXPECT_EQ (panel().getAddFocalButton().getBounds(), juce::Rectangle<int> (252, 10, 26, 60));
    EXPECT_EQ (panel().getNameLabel().getBounds(), juce::Rectangle<int> (10, 10, 240, 60));
    EXPECT_EQ (panel().getInputSelection().getBounds(), juce::Rectangle<int> (10, 70, 330, 30));
    EXPECT_EQ (panel().getContentSize().getBounds(), juce::Rectangle<int> (10, 100, 330, 30));

    // The first preset can be made: "Create..." is reached from the keyboard.
    inputBox().grabKeyboardFocus();
    keyboard.press (juce::KeyPress (juce::KeyPress::downKey));
    // Down from Manual reaches Create..., which asks for a setup. pumpUntil waits because the box
    // reports its choice on a later turn of the message loop.
    ASSERT_TRUE (ToolkitTest::pumpUntil ([this] { return askedIn.size() == 1; }));
    // The answer Wall.xml gives a preset named after the file, "Wall ROI". The Look is bound to
    // it, and it is listed between Manual and Create....
    panel().onOutputSetupChosen (copySetup ("focal-stage.xml", "x/Wall.xml"));
    EXPECT_EQ (controller.getCurrentLook()->getRoiFile(), "Wall ROI");
    EXPECT_EQ (inputItems(), juce::StringArray ("Manual", "Wall ROI", "Create..."));

    // The add-focal button shows while something is selected, and adds one.
    EXPECT_FALSE (panel().getAddFocalButton().isVisible());
    select ({ sliceA });
    ASSERT_TRUE (panel().getAddFocalButton().isVisible());
    mouse.click (panel().getAddFocalButton());
    EXPECT_EQ (controller.getCurrentLook()->getFocals().size(), 1);
    EXPECT_EQ (lastUndoStep(), "Add Focal");
}

// There are three Looks, with the third current. Next wraps to the first, Previous from the first
// wraps back to the third, and Next with Alt held adds a fourth Look and makes it current.
TEST_F (LookPanelTest, NextAndPreviousWrapAndAltNextAddsALook)
{
    controller.addLook();
    controller.addLook();
    ASSERT_EQ (controller.getNumLooks(), 3);
    controller.setCurrentLook (controller.getLook (2)->getUid());
    ASSERT_EQ (panel().getNameLabel().getText(), "Look 3");

    mouse.click (panel().getNextButton());
    EXPECT_EQ (controller.getCurrentLook(), controller.getLook (0));
    EXPECT_EQ (panel().getNameLabel().getText(), "Look 1");

    mouse.click (panel().getPreviousButton());
    EXPECT_EQ (controller.getCurrentLook(), controller.getLook (2));

    // The button reads Alt from the current modifiers, so Alt is set only for this click and
    // cleared straight after, so no later click sees it.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::altModifier);
    mouse.click (panel().getNextButton());
    juce::ModifierKeys::currentModifiers = {};
    EXPECT_EQ (controller.getNumLooks(), 4);
    EXPECT_EQ (controller.getCurrentLook(), controller.getLook (3));
    EXPECT_EQ (lastUndoStep(), "Added New Look");
}

TEST_F (LookPanelTest, TheContentSizeTakesWholePixelsAndRefusesUnusableSizes)
{
    auto* look = controller.getCurrentLook();
    auto& size = panel().getContentSize();

    // One undo step, the coverage the stage refreshes for it included.
    const auto steps = FileLess::getUndoManager().getUndoDescriptions().size();
    // The typed 1280.7 is stored as the whole number 1280, and the height is left as it was.
    type (size.getXComponent(), "1280.7");
    EXPECT_EQ (look->getWidth(), 1280);
    EXPECT_EQ (look->getHeight(), 1080) << "the height is not linked";
    EXPECT_EQ (size.getPoint(), juce::Point<float> (1280, 1080));
    EXPECT_EQ (lastUndoStep(), "Look Resolution Changed");
    EXPECT_EQ (FileLess::getUndoManager().getUndoDescriptions().size(), steps + 1);

    // However the entry ends, a refused one leaves the field showing the width in effect.
    struct Ending { const char* how; std::function<void()> end; };
    // The click lands at (175, 136) in the panel, below the content size row, which ends at 100 +
    // 30 = 130.
    const Ending endings[] = {
        { "Return", [this] { keyboard.pressReturn(); } },
        { "Tab", [this] { keyboard.pressTab(); } },
        { "a click elsewhere", [this] { mouse.clickAt (panel(), { 175.0f, 136.0f }); } },
    };

    // Six unusable entries are each ended in three ways, eighteen cases in all. Every case must
    // leave width 1280, a field reading 1280, and no popup menu open.
    for (auto* typed : { "0", "-5", "0.5", "0/0", "1/0", "2+" })
    {
        for (const auto& ending : endings)
        {
            SCOPED_TRACE (juce::String (typed) + ", then " + ending.how);
            juce::Component::unfocusAllComponents();
            auto& field = *size.getXComponent().editor;
            field.grabKeyboardFocus();
            keyboard.type (typed);
            ending.end();
            // Posted messages are handled so that endings acting later, such as a loss of focus,
            // have taken effect before the checks.
            ToolkitTest::handleMessagesPostedSoFar();

            // dismissAllActiveMenus returns false when no menu was open, so a refused entry must
            // leave none behind.
            ASSERT_EQ (juce::PopupMenu::dismissAllActiveMenus(), false);
            EXPECT_EQ (look->getWidth(), 1280);
            EXPECT_EQ (size.getPoint(), juce::Point<float> (1280, 1080));
            EXPECT_EQ (field.getText(), juce::String ("1280"));
        }
    }

    EXPECT_EQ (FileLess::getUndoManager().getUndoDescriptions().size(), steps + 1) << "refused entries add no step";

    // Typed after the Look was replaced: the old Look is not touched.
    controller.addLook();
    // After addLook, the field still reads 1280 x 1080. Typing a height then changes only the new
    // current Look and leaves the old one at 1080.
    EXPECT_EQ (size.getPoint(), juce::Point<float> (1280, 1080));
    type (size.getYComponent(), "1000");
    EXPECT_EQ (controller.getCurrentLook()->getHeight(), 1000);
    EXPECT_EQ (look->getHeight(), 1080);
}

TEST_F (LookPanelTest, TheNameIsEditedWithASingleClick)
{
    mouse.click (panel().getNameLabel());
    // A single click must already have opened an editor on the label.
    auto* editor = panel().getNameLabel().getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    editor->setText ("Chorus", false);
    keyboard.pressReturn();
    // Messages are handled so the label's commit reaches the Look before the Look is checked.
    ToolkitTest::handleMessagesPostedSoFar();

    EXPECT_EQ (controller.getCurrentLook()->getName(), "Chorus");
    EXPECT_EQ (lastUndoStep(), "Changed Look Name");
}

TEST_F (LookPanelTest, TheNameReadsWholeHoweverLong)
{
    // Short and long names alike must be drawn without being cut.
    for (auto* name : { "Look 1", "Downstage Left Projector", "Encore With Every Screen Lit" })
    {
        controller.getCurrentLook()->setName (name);
        controller.broadcast ([] (KorvController::Listener& l) { l.modelChanged(); });
        ASSERT_EQ (panel().getNameLabel().getText(), name);
        EXPECT_TRUE (ToolkitTest::drawsWhole (panel().getNameLabel(), name));
    }

    // A name that fits is drawn at the label's full size: only a long one is set smaller.
    controller.getCurrentLook()->setName ("Look 1");
    controller.broadcast ([] (KorvController::Listener& l) { l.modelChanged(); });
    // A name that fits keeps the label's full 30.0 font height.
    EXPECT_FLOAT_EQ (ToolkitTest::drawnFontHeight (panel().getNameLabel()), 30.0f);
}

TEST_F (LookPanelTest, ManualAndPresetChoicesBindTheLook)
{
    auto presetName = makePreset ("focal-stage.xml", "Wall.xml");
    controller.broadcast ([] (KorvController::Listener& l) { l.modelChanged(); });
    ASSERT_TRUE (panel().getInputSelection().isVisible());
    EXPECT_EQ (inputItems(), juce::StringArray ("Manual", presetName, "Create..."));
    EXPECT_EQ (inputBox().getText(), "Manual");
    EXPECT_EQ (panel().getInputSelection().getBounds(), juce::Rectangle<int> (10, 70, 330, 30));
    EXPECT_EQ (panel().getContentSize().getBounds(), juce::Rectangle<int> (10, 100, 330, 30));

    addPlacedFocal (centre, centre);
    // Choosing the preset binds the Look, removes the focal added just before and hides the
    // content size, as one Region Of Interest step.
    chooseInput (presetName);
    auto* look = controller.getCurrentLook();
    EXPECT_EQ (look->getRoiFile(), presetName);
    EXPECT_TRUE (look->getFocals().isEmpty());
    EXPECT_FALSE (panel().getContentSize().isVisible());
    EXPECT_EQ (lastUndoStep(), "Changed Look Region Of Interest");

    // Back to manual: the preset's focals go and the content size shows again.
    controller.getCurrentLook()->addFocal (FocalSlice::fromLookSize (1920, 1080, { centre, centre, 200, 100 }, 0));
    auto steps = countUndoSteps ("Changed Look Region Of Interest");
    chooseInput ("Manual");
    EXPECT_TRUE (look->getRoiFile().isEmpty());
    EXPECT_TRUE (look->getFocals().isEmpty());
    EXPECT_TRUE (panel().getContentSize().isVisible());
    EXPECT_EQ (countUndoSteps ("Changed Look Region Of Interest"), steps + 1);
}

// A Look without focals changes only its preset: the document must hold it
// all the same, or the choice is gone when the document is opened again.
TEST_F (LookPanelTest, APresetChosenForALookWithoutFocalsIsInTheDocumentOpenedAgain)
{
    auto presetName = makePreset ("focal-stage.xml", "Wall.xml");
    controller.broadcast ([] (KorvController::Listener& l) { l.modelChanged(); });
    ASSERT_TRUE (controller.getCurrentLook()->getFocals().isEmpty());
    // The document file is kept so that the same file is opened again after each choice.
    const auto document = controller.getDocumentFile();

    for (auto choice : { presetName, juce::String ("Manual") })
    {
        SCOPED_TRACE (choice);
        chooseInput (choice);

        // Reopening reads the Look back from the document. The preset is expected for the preset
        // choice and an empty name for Manual, and the box must show the same choice.
        controller.openDocument (document);
        ASSERT_EQ (controller.getDocumentFile(), document);
        EXPECT_EQ (controller.getCurrentLook()->getRoiFile(), choice == "Manual" ? juce::String() : presetName);
        EXPECT_EQ (inputBox().getText(), choice);
    }
}

TEST_F (LookPanelTest, CreateMakesAPresetNamedAfterTheFileAndSelectsIt)
{
    makePreset ("focal-stage.xml", "Wall.xml");
    controller.broadcast ([] (KorvController::Listener& l) { l.modelChanged(); });

    chooseInput ("Create...");
    ASSERT_EQ (askedIn.size(), 1);
    // The folder asked in ends with Arena's Advanced Output presets path.
    EXPECT_TRUE (askedIn[0].endsWith ("Documents/Resolume Arena/Presets/Advanced Output")) << askedIn[0];

    // Cancelled: nothing changes.
    panel().onOutputSetupChosen ({});
    EXPECT_TRUE (controller.getCurrentLook()->getRoiFile().isEmpty());

    auto setup = copySetup ("focal-stage.xml", "x/Main Stage.final.xml");
    panel().onOutputSetupChosen (setup);

    // The preset is named after the file without its last extension, so "Main Stage.final.xml"
    // gives "Main Stage.final ROI". It is bound to the Look, shown in the box and added to the
    // preset names.
    EXPECT_EQ (controller.getCurrentLook()->getRoiFile(), "Main Stage.final ROI");
    EXPECT_EQ (inputBox().getText(), "Main Stage.final ROI");
    EXPECT_TRUE (controller.getPresetNames().contains ("Main Stage.final ROI"));
    EXPECT_EQ (lastUndoStep(), "Changed Look Region Of Interest");
}

TEST_F (LookPanelTest, CreateCanBeChosenAgainAfterACancelledOrFailedCreate)
{
    auto presetName = makePreset ("focal-stage.xml", "Wall.xml");
    controller.broadcast ([] (KorvController::Listener& l) { l.modelChanged(); });
    chooseInput (presetName);
    ASSERT_EQ (inputBox().getText(), presetName);

    // From the preset, the next entry down is "Create...".
    // (The box tells its choice in a later turn of the message loop.)
    auto chooseCreateWithTheKeyboard = [this]
    {
        // The count is taken before the key press, so success means a new request arrived and
        // Create... was reached again.
        const auto asked = askedIn.size();
        inputBox().grabKeyboardFocus();
        keyboard.press (juce::KeyPress (juce::KeyPress::downKey));
        return ToolkitTest::pumpUntil ([this, asked] { return askedIn.size() > asked; });
    };

    ASSERT_TRUE (chooseCreateWithTheKeyboard());
    // After a cancel, the box goes back to the Look's preset instead of staying on Create....
    panel().onOutputSetupChosen ({});
    EXPECT_EQ (inputBox().getText(), presetName) << "cancelled: the Look's preset shows again";

    ASSERT_TRUE (chooseCreateWithTheKeyboard()) << "after a cancel";
    // A setup without screens makes no preset. The dialog reporting that is closed before the box
    // is checked.
    panel().onOutputSetupChosen (copySetup ("no-screen-setup.xml", "x/Empty.xml"));
    DialogManager::getInstance()->close();
    EXPECT_EQ (inputBox().getText(), presetName) << "failed: the Look's preset shows again";

    EXPECT_TRUE (chooseCreateWithTheKeyboard()) << "after a failure";
    // The failed attempts leave the Look bound to its original preset.
    EXPECT_EQ (controller.getCurrentLook()->getRoiFile(), presetName);
}

TEST_F (LookPanelTest, APresetThatCouldNotBeMadeLeavesTheLookAsItWas)
{
    auto presetName = makePreset ("focal-stage.xml", "Wall.xml");
    controller.broadcast ([] (KorvController::Listener& l) { l.modelChanged(); });
    auto* focal = addPlacedFocal (centre, centre);
    auto* look = controller.getCurrentLook();

    // A setup without any slice gives no preset.
    auto empty = copySetup ("no-screen-setup.xml", "x/Empty.xml");
    // The failed setup must leave the Look unbound with its focal, the box on Manual, the content
    // size shown, a dialog open, and no "Empty ROI" preset listed.
    panel().onOutputSetupChosen (empty);

    EXPECT_TRUE (look->getRoiFile().isEmpty());
    EXPECT_TRUE (look->getFocals().contains (focal));
    EXPECT_EQ (inputBox().getText(), "Manual");
    EXPECT_TRUE (panel().getContentSize().isVisible());
    EXPECT_NE (DialogManager::getInstance()->getCurrentDialog(), nullptr) << "the user is told";
    EXPECT_FALSE (controller.getPresetNames().contains ("Empty ROI"));
}
