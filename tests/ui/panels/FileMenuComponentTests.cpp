/*
 * Tests the file menu. It checks its stacked buttons and the disabled divider. It checks what New,
 * Load, Save As and Relink do to the document, the selection, view states, looks, undo history and
 * the windowed preview, and what listeners hear. The fixture writes focal-stage.xml before
 * building the controller, so the controller imports that setup. It counts calls of onDone and
 * clears the recording log, so each test sees only its own notices. Load and Save As go through
 * browseForDocument and saveAs, which tests replace so they can hold, drop or answer the callback.
 * click pumps messages after each press so posted work runs before the checks.
 */
#include "tests/ui/panels/PanelTestSupport.h"
#include "ui/panels/FileMenuComponent.h"
#include "tests/support/MessageLoop.h"

using namespace PanelTest;

namespace
{
    // The menu in a window of its own, registered with a controller that
    // imported a two-screen Arena setup.
    class FileMenuTest : public PanelTestBase
    {
    protected:
        FileMenuTest()
        {
            writeArenaSetup ("focal-stage.xml");
            controller = std::make_unique<KorvController> (KorvController::StartupJobs::skip);
            // Clear of the preview window, which opens centred on the display.
            window = std::make_unique<ToolkitTest::Window> (juce::Rectangle<int> (20, 20, 200, 220));
            window->addAndMakeVisible (menu);
            controller->addListener (&menu);
            controller->addListener (&listener);
            // Counts how often the menu says it is done; tests expect one call for each command.
            menu.onDone = [this] { ++doneCalls; };
            listener.log.clear();
        }

        void click (int buttonIndex)
        {
            mouse.click (*menu.getButton (buttonIndex));
            // Lets work the click posted run before the test checks its effects.
            pump (20);
        }

        std::unique_ptr<KorvController> controller;
        std::unique_ptr<ToolkitTest::Window> window;
        FileMenuComponent menu;
        RecordingListener listener;
        ToolkitTest::Mouse mouse;
        int doneCalls = 0;
    };

    // Shows one focal the way a stage item does: it keeps the focal's
    // address, lets go of it once the focal is no longer selected, and looks
    // at it again whenever it is told anything (a rebuild deselects first).
    struct FocalView : KorvController::Listener
    {
        void selectionChanged() override        { look(); }
        void previewSettingsChanged() override  { look(); }
        // Looks before letting go, so a focal deleted before this notice arrives is still caught.
        void modelChanged() override            { look(); shown = nullptr; }

        void look()
        {
            if (shown == nullptr)
                return;

            // holdsFocal tells whether the kept address is still one of the controller's focals.
            // If it is not, looking at it touches a deleted focal.
            if (! holdsFocal (*controller, shown))
            {
                touchedADeletedFocal = true;
                shown = nullptr;
            }
            else if (! controller->isSelected (shown->getUid()))
            {
                shown = nullptr;
            }
        }

        FocalSlice* shown = nullptr;
        bool touchedADeletedFocal = false;
    };
}

TEST_F (FileMenuTest, ButtonsStackInRowsWithAThinDisabledDivider)
{
    // Three 50-tall buttons, the 5-tall divider, then one more button: 3 × 50 + 5 + 50 = 205 tall.
    EXPECT_EQ (menu.getBounds().withZeroOrigin(), juce::Rectangle<int> (0, 0, 135, 205));

    const juce::Rectangle<int> expected[] = { { 0, 0, 135, 50 }, { 0, 50, 135, 50 }, { 0, 100, 135, 50 },
                                              { 0, 150, 135, 5 }, { 0, 155, 135, 50 } };
    const char* texts[] = { "New", "Load", "Save As...", "", "Relink" };

    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (menu.getButton (i)->getBounds(), expected[i]) << i;
        EXPECT_EQ (menu.getButton (i)->getButtonText(), texts[i]);
    }

    // The divider is a disabled button with no text, so clicking it does nothing and onDone is not
    // called.
    EXPECT_FALSE (menu.getButton (FileMenuComponent::divider)->isEnabled());

    click (FileMenuComponent::divider);
    EXPECT_EQ (doneCalls, 0);
}

TEST_F (FileMenuTest, NewWithAFocalSelectedEmptiesTheSelectionBeforeTheFocalIsDeleted)
{
    auto* look = controller->getCurrentLook();
    ASSERT_NE (look, nullptr);
    // Builds state for New to reset: a focal, a second look, a locked slice, a hidden slice, a
    // folded screen and the focal selected.
    auto* focal = addFocalTo (*look, "Focal 1");
    controller->addLook();

    auto sliceId = controller->getScreens().getFirst()->slices.getFirst()->getUid();
    controller->setLocked (Ids { sliceId }, true);
    controller->setHidden (Ids { controller->getScreens().getLast()->slices.getFirst()->getUid() }, true);
    controller->setFolded (Ids { controller->getScreens().getFirst()->getId() }, true);
    controller->setSelection ({ focal->getUid() }, true, true);
    ASSERT_TRUE (controller->isSelected (focal->getUid()));

    FocalView view;
    controller->addListener (&view);
    // Set after registering, so the view is holding the focal when New runs.
    view.shown = focal;
    auto oldFile = controller->getDocumentFile();
    listener.log.clear();

    click (FileMenuComponent::newButton);

    // The view let go of the focal without ever touching it deleted. So the selection was emptied
    // and announced before the focal was deleted.
    EXPECT_FALSE (view.touchedADeletedFocal);
    EXPECT_EQ (view.shown, nullptr);
    EXPECT_TRUE (controller->getSelectedIds().isEmpty());

    // New clears every fold, lock and hidden flag on the screens and their slices.
    for (auto* screen : controller->getScreens())
    {
        EXPECT_FALSE (controller->isFolded (screen->getId()));

        for (auto* slice : screen->slices)
        {
            EXPECT_FALSE (controller->isLocked (slice->getUid()));
            EXPECT_FALSE (controller->isHidden (slice->getUid()));
        }
    }

    // One empty look, current and unfolded, under a new untitled file.
    ASSERT_EQ (controller->getLooks().size(), 1);
    EXPECT_EQ (controller->getCurrentLook(), controller->getLooks().getFirst());
    EXPECT_FALSE (controller->isFolded (controller->getCurrentLook()->getUid()));
    EXPECT_TRUE (controller->getCurrentLook()->getFocals().isEmpty());

    EXPECT_NE (controller->getDocumentFile(), oldFile);
    EXPECT_TRUE (controller->getDocumentFile().getFileName().startsWith ("Untitled"));
    // The new document imports Arena's setup, and no undo takes it away.
    auto slices = controller->getSliceCount();
    EXPECT_EQ (slices, 5);
    // Undoes everything it can; the imported slices must still be there.
    while (controller->undo()) {}
    EXPECT_EQ (controller->getSliceCount(), slices);
    EXPECT_TRUE (listener.log.contains ("reloaded"));
    EXPECT_EQ (doneCalls, 1);
}

namespace
{
    // Notes, whenever the controller tells it anything but a change of the
    // preview settings, whether the preview window was open at that moment.
    struct PreviewWitness : KorvController::Listener
    {
        void selectionChanged() override    { see ("selection"); }
        void modelChanged() override        { see ("model"); }
        void documentReloaded() override    { see ("reloaded"); }

        void see (const juce::String& what)
        {
            // A witness line gets " with preview" added when the preview window exists or the
            // controller is still windowed.
            if (watching)
                seen.add (what + (controller->getPreviewWindow() != nullptr || controller->windowed ? " with preview" : ""));
        }

        bool watching = false;
        juce::StringArray seen;
    };
}

TEST_F (FileMenuTest, EveryCommandClosesTheWindowedPreviewBeforeItStarts)
{
    PreviewWitness witness;
    controller->addListener (&witness);

    // Load and Save As start by asking for a file.
    menu.browseForDocument = [&] (std::function<void()>) { witness.see ("file dialog"); };
    menu.saveAs = [&] (std::function<void()>) { witness.see ("file dialog"); };

    struct Case { const char* name; int button; const char* signOfTheCommand; };
    const Case cases[] = {
        { "New",        FileMenuComponent::newButton,    "model" },
        { "Load",       FileMenuComponent::loadButton,   "file dialog" },
        { "Save As",    FileMenuComponent::saveAsButton, "file dialog" },
        { "Relink",     FileMenuComponent::relinkButton, "model" },
    };

    for (const auto& c : cases)
    {
        // The preview is opened again on each round, because the round before closed it.
        controller->setSwitch (PreviewController::windowSwitch, true);
        ASSERT_NE (controller->getPreviewWindow(), nullptr) << c.name;
        witness.seen.clear();
        witness.watching = true;

        click (c.button);
        witness.watching = false;

        EXPECT_TRUE (witness.seen.contains (c.signOfTheCommand)) << c.name << ": " << witness.seen.joinIntoString (", ");
        // No notice, not even the command's first one, arrived while the preview was open.
        EXPECT_EQ (witness.seen.joinIntoString (", ").indexOf ("with preview"), -1)
            << c.name << ": " << witness.seen.joinIntoString (", ");
        EXPECT_EQ (controller->getPreviewWindow(), nullptr) << c.name;
        EXPECT_FALSE (controller->windowed) << c.name;
        // Closes any dialog a command left open, such as Relink's report, before the next round.
        DialogManager::getInstance()->close();
    }

    controller->removeListener (&witness);
}

TEST_F (FileMenuTest, LoadClosesTheWindowedPreviewFirstAndACancelledDialogLeavesTheDocument)
{
    controller->setSwitch (PreviewController::windowSwitch, true);
    ASSERT_NE (controller->getPreviewWindow(), nullptr);

    bool previewClosedWhenAsked = false;
    std::function<void()> onLoaded;
    // Checks the preview at the moment the file is asked for, and keeps the callback without
    // calling it.
    menu.browseForDocument = [&] (std::function<void()> callback)
    {
        previewClosedWhenAsked = controller->getPreviewWindow() == nullptr && ! controller->windowed;
        onLoaded = std::move (callback);
    };

    auto file = controller->getDocumentFile();
    click (FileMenuComponent::loadButton);

    EXPECT_TRUE (previewClosedWhenAsked);
    // onDone is called before the dialog has answered.
    EXPECT_EQ (doneCalls, 1) << "told while the dialog is still open";
    EXPECT_TRUE (onLoaded != nullptr);

    // The user cancels: the dialog never calls back.
    ASSERT_TRUE (MessageLoop::handleMessagesPostedSoFar());
    EXPECT_EQ (controller->getDocumentFile(), file);
    EXPECT_FALSE (controller->windowed);
    EXPECT_FALSE (listener.log.contains ("reloaded"));
}

TEST_F (FileMenuTest, LoadedDocumentIsReadFromItsFirstLookAndAnnounced)
{
    auto show = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("shows/Main.Stage.korv");
    show.getParentDirectory().createDirectory();
    show.replaceWithText ("<Korvantis version=\"1.5.3\"><looks><Look name=\"Opening\" uid=\"501\"/>"
                          "<Look name=\"Finale\" uid=\"502\"/></looks></Korvantis>");

    // Answers the chooser at once by loading the show file.
    menu.browseForDocument = [&] (std::function<void()> onLoaded) { controller->loadDocument (show, onLoaded); };
    click (FileMenuComponent::loadButton);

    EXPECT_EQ (controller->getDocumentFile(), show);
    ASSERT_EQ (controller->getLooks().size(), 2);
    // The first look in the file becomes current, and the other is folded.
    EXPECT_EQ (controller->getCurrentLook()->getName(), "Opening");
    EXPECT_TRUE (controller->isFolded (controller->getLooks()[1]->getUid()));
    auto reloaded = listener.log.indexOf ("reloaded");
    EXPECT_GE (reloaded, 0);
    // The model notice comes before "reloaded", so listeners hear of the reload only once the new
    // model is in place.
    EXPECT_LT (listener.log.indexOf ("model"), reloaded) << "announced once the model is read";
    EXPECT_EQ (doneCalls, 1);
}

TEST_F (FileMenuTest, AfterNewAndAfterLoadThereIsNothingToUndo)
{
    auto show = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("shows/Two Looks.korv");
    show.getParentDirectory().createDirectory();
    show.replaceWithText ("<Korvantis version=\"1.5.3\"><looks><Look name=\"Opening\" uid=\"501\"/>"
                          "<Look name=\"Finale\" uid=\"502\"/></looks></Korvantis>");
    menu.browseForDocument = [&] (std::function<void()> onLoaded) { controller->loadDocument (show, onLoaded); };

    // The same round runs for New and then for Load, each starting from fresh edits.
    for (auto button : { FileMenuComponent::newButton, FileMenuComponent::loadButton })
    {
        SCOPED_TRACE (menu.getButton (button)->getButtonText());

        // Edits of the previous document, one of them undone: something to
        // undo and something to redo, and a selection for the new one to drop.
        addFocalTo (*controller->getCurrentLook(), "Focal 1");
        controller->addLook();
        controller->getCurrentLook()->setName ("Chorus");
        controller->lookNameChanged();
        ASSERT_TRUE (controller->undo());
        controller->setSelection ({ controller->getScreens().getFirst()->slices.getFirst()->getUid() }, true, true);
        controller->commit();
        ASSERT_TRUE (FileLess::getUndoManager().canUndo());

        click (button);
        pump (50);

        EXPECT_FALSE (FileLess::getUndoManager().canUndo());
        EXPECT_FALSE (FileLess::getUndoManager().canRedo());
        listener.log.clear();
        // The undo fails and sends no model notice.
        EXPECT_FALSE (controller->undo());
        EXPECT_FALSE (listener.log.contains ("model"));
    }
}

TEST_F (FileMenuTest, SaveAsAnnouncesOnlyAChosenFile)
{
    std::function<void()> onChosen;
    // Keeps the callback, so the test decides whether a file is chosen.
    menu.saveAs = [&] (std::function<void()> callback) { onChosen = std::move (callback); };

    click (FileMenuComponent::saveAsButton);
    ASSERT_TRUE (onChosen != nullptr);
    EXPECT_EQ (doneCalls, 1) << "told while the dialog is still open";

    // Cancelled: nobody hears of it.
    ASSERT_TRUE (MessageLoop::handleMessagesPostedSoFar());
    EXPECT_FALSE (listener.log.contains ("reloaded"));
    EXPECT_FALSE (listener.log.contains ("model"));

    auto target = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Renamed Show.korv");
    // Choosing a file moves the document there and announces the reload once.
    EXPECT_TRUE (controller->onSaveAsChosen (target, onChosen));
    EXPECT_EQ (controller->getDocumentFile(), target);
    EXPECT_EQ (std::count (listener.log.begin(), listener.log.end(), "reloaded"), 1);
}

TEST_F (FileMenuTest, RelinkReportsHowManySlicesKeptTheirPlace)
{
    auto slices = controller->getSliceCount();
    ASSERT_GT (slices, 0);

    click (FileMenuComponent::relinkButton);

    // With no slice moved, the report gives the same count twice, as in "Relinked 5 out of 5
    // slices."
    EXPECT_EQ (DialogManager::getInstance()->getCurrentMessage(),
               "Relinked " + juce::String (slices) + " out of " + juce::String (slices) + " slices.");
    EXPECT_TRUE (listener.log.contains ("model"));
    EXPECT_EQ (doneCalls, 1);
}
