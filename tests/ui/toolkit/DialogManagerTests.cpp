/*
 * These tests cover the DialogManager singleton from the outside. They check that showing a
 * message replaces the open dialog and that the replaced dialog's callback gets -1 exactly once.
 * They also check that a repeat of the same text is dropped, that a button's index is its result,
 * and that close and deletion of the manager end the dialog with -1. Further tests cover layout,
 * painting, requests posted from other threads and where the keyboard focus goes afterwards.
 * Callbacks write into shared Records, and waitUntilFinished pumps messages until the framework
 * has deleted the callback. The DialogTest fixture closes any dialog and the progress dialog after
 * every test.
 */
#include "tests/ui/toolkit/DialogTestSupport.h"
#include "ui/toolkit/VelmorLookAndFeel.h"

#include <algorithm>

using namespace ToolkitTest;

namespace
{
    // A shorthand for the singleton. The deletion test calls it again after deleteInstance and
    // expects a live manager with no dialog.
    DialogManager& manager()    { return *DialogManager::getInstance(); }
}

using DialogManagerTest = DialogTest;

TEST_F (DialogManagerTest, SameMessageIsIgnoredAndItsCallbackFreedUncalled)
{
    auto first = makeRecord(), second = makeRecord();
    manager().showMessage ("Title", "Same text", { "OK" }, recordInto (first));
    auto* dialog = manager().getCurrentDialog();

    // Only the text is the same here; title and buttons differ. The request is still dropped: its
    // callback is deleted without being called, and the first dialog stays with its own title.
    manager().showMessage ("Another title", "Same text", { "OK", "Cancel" }, recordInto (second));
    // Gives any deletion the framework posted a chance to run before the record is checked.
    handleMessagesPostedSoFar();

    EXPECT_TRUE (second->deleted);
    EXPECT_TRUE (second->results.empty());
    EXPECT_EQ (manager().getCurrentDialog(), dialog);
    EXPECT_EQ (dialog->getTitleText(), "Title");
    EXPECT_TRUE (first->results.empty());

    // Compared exactly: another case is another message.
    auto third = makeRecord();
    // Differs from the open dialog only in case. It replaces that dialog, which ends the first
    // callback with -1.
    manager().showMessage ("Title", "same text", { "OK" }, recordInto (third));
    ASSERT_TRUE (waitUntilFinished (first));
    EXPECT_EQ (first->results, std::vector<int> { -1 });
    EXPECT_EQ (manager().getCurrentMessage(), "same text");
}

// A replaced dialog's clean-up runs after its replacement exists, which often
// reuses the freed address: the clean-up must not take the new dialog for its own.
TEST_F (DialogManagerTest, ReplacedDialogsGetMinusOneOnceAndTheLastStaysOpen)
{
    // Enough dialogs that a freed dialog's address is likely to be reused by a later one.
    constexpr int count = 24;
    std::vector<RecordPtr> records;

    for (int i = 0; i < count; ++i)
        records.push_back (makeRecord());

    for (int i = 0; i < count; ++i)
    {
        manager().showMessage ("Title", "Message " + juce::String (i), { "OK", "Cancel" }, recordInto (records[(size_t) i]));

        // Messages are handled only after every odd index. So dialogs 0 and 1 are both shown
        // before any clean-up runs, and each pump then handles two replacements' clean-ups after
        // the newer dialog exists.
        if (i % 2 == 1)
            handleMessagesPostedSoFar();
    }

    for (int i = 0; i < count - 1; ++i)
        ASSERT_TRUE (waitUntilFinished (records[(size_t) i])) << "dialog " << i;

    // Exactly one -1 per replaced dialog. A clean-up that mistook the new dialog for its own would
    // show up here as a second result on a record or a missing one.
    for (int i = 0; i < count - 1; ++i)
        EXPECT_EQ (records[(size_t) i]->results, std::vector<int> { -1 }) << "dialog " << i;

    EXPECT_TRUE (records.back()->results.empty());
    auto* last = manager().getCurrentDialog();
    ASSERT_NE (last, nullptr);
    EXPECT_EQ (last->getMessageText(), "Message " + juce::String (count - 1));
    // The surviving dialog must still be modal and on the desktop, and not torn down by an older
    // dialog's clean-up.
    EXPECT_TRUE (last->isCurrentlyModal());
    EXPECT_TRUE (last->isOnDesktop());
}

TEST_F (DialogManagerTest, ClickedButtonGivesItsIndexAndTheCallbackMayShowTheSameTextAgain)
{
    auto clicked = makeRecord(), reopened = makeRecord();
    manager().showMessage ("Question", "Go on?", { "OK", "Cancel", "Skip" },
                           recordInto (clicked, [reopened] (int)
                           {
                               // Runs inside the answered dialog's callback. The checks below
                               // expect this same text to be shown, not dropped as a repeat of the
                               // dialog being answered.
                               manager().showMessage ("Question", "Go on?", { "OK" }, recordInto (reopened));
                           }));

    // A SafePointer becomes null when the dialog is deleted, so the test can see the deletion
    // without holding a dangling pointer.
    juce::Component::SafePointer<DialogComponent> first (manager().getCurrentDialog());
    handleMessagesPostedSoFar();

    Mouse mouse;
    // Button 2 is "Skip", so the callback must receive 2.
    mouse.click (*first->getButton (2));
    ASSERT_TRUE (waitUntilFinished (clicked));

    EXPECT_EQ (clicked->results, std::vector<int> { 2 });
    EXPECT_EQ (first.getComponent(), nullptr) << "the answered dialog is deleted";

    auto* second = manager().getCurrentDialog();
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (second->getMessageText(), "Go on?");
    EXPECT_EQ (second->getNumButtons(), 1);
    EXPECT_TRUE (reopened->results.empty());
}

TEST_F (DialogManagerTest, FirstButtonGivesZero)
{
    auto result = makeRecord();
    // Index 0 must stay distinct from the -1 that close and replacement give.
    manager().showMessage ("Quit", "Really quit?", { "Quit", "Stay" }, recordInto (result));
    handleMessagesPostedSoFar();

    Mouse mouse;
    mouse.click (*manager().getCurrentDialog()->getButton (0));
    ASSERT_TRUE (waitUntilFinished (result));

    EXPECT_EQ (result->results, std::vector<int> { 0 });
    EXPECT_EQ (manager().getCurrentDialog(), nullptr);
    // Once the dialog is answered, no current message remains, so the same text could be shown
    // again.
    EXPECT_TRUE (manager().getCurrentMessage().isEmpty());
}

TEST_F (DialogManagerTest, CloseEndsWithMinusOneAndIsHarmlessWithoutADialog)
{
    // With no dialog open, close must simply return.
    manager().close();

    auto result = makeRecord();
    // An empty button list gives a dialog with no buttons, which only close or a replacement can
    // end.
    manager().showMessage ("Wait", "No buttons here", {}, recordInto (result));
    EXPECT_EQ (manager().getCurrentDialog()->getNumButtons(), 0);

    const auto windows = juce::Desktop::getInstance().getNumComponents();
    manager().close();
    // The dialog leaves the desktop within close itself, before any message is handled. The
    // callback's -1 arrives later.
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windows - 1);
    EXPECT_EQ (manager().getCurrentDialog(), nullptr);

    ASSERT_TRUE (waitUntilFinished (result));
    EXPECT_EQ (result->results, std::vector<int> { -1 });
}

TEST_F (DialogManagerTest, LayoutAt800By450)
{
    // Four buttons, the first and last both "OK", to exercise the separator rule checked below.
    manager().showMessage ("Title", "Message", { "OK", "Cancel", "Skip this version", "OK" });
    auto& dialog = *manager().getCurrentDialog();

    EXPECT_EQ (dialog.getBounds().getWidth(), 800);
    EXPECT_EQ (dialog.getBounds().getHeight(), 450);

    auto* title = findChild<juce::Label> (dialog);
    auto* viewport = findChild<juce::Viewport> (dialog);
    ASSERT_NE (title, nullptr);
    ASSERT_NE (viewport, nullptr);
    EXPECT_EQ (title->getBounds(), juce::Rectangle<int> (25, 0, 750, 100));
    // The title takes the top 100 pixels inside a 25-pixel side margin (25 + 750 = 775). The
    // message viewport runs from y 100 to 330.
    EXPECT_EQ (viewport->getBounds(), juce::Rectangle<int> (30, 100, 745, 230));

    auto rightEdge = 775;

    // Buttons are laid out from the right edge leftwards in index order. Button 0 ends at 775 (800
    // less the 25 margin), and each next button ends where the previous one starts.
    for (int i = 0; i < dialog.getNumButtons(); ++i)
    {
        auto* button = dialog.getButton (i);
        EXPECT_EQ (button->getY(), 380) << i;
        EXPECT_EQ (button->getHeight(), 50) << i;
        EXPECT_EQ (button->getRight(), rightEdge) << i;
        EXPECT_GT (button->getWidth(), 50) << i;
        rightEdge = button->getX();
    }

    // Every button but those whose text is the first one's shows a separator.
    EXPECT_FALSE (dialog.getButton (0)->isConnectedOnRight());
    EXPECT_TRUE (dialog.getButton (1)->isConnectedOnRight());
    EXPECT_TRUE (dialog.getButton (2)->isConnectedOnRight());
    EXPECT_FALSE (dialog.getButton (3)->isConnectedOnRight());
}

TEST_F (DialogManagerTest, LongMessageWrapsAndScrolls)
{
    juce::String text;

    // Sixty sentences, far more text than the 230-pixel viewport can show.
    for (int i = 0; i < 60; ++i)
        text << "A rather long sentence that has to wrap. ";

    manager().showMessage ("Title", text, { "OK" });
    auto& dialog = *manager().getCurrentDialog();
    auto* viewport = findChild<juce::Viewport> (dialog);
    auto* message = viewport->getViewedComponent();

    // The message is as wide as the visible area, so it wraps and scrolls only vertically.
    EXPECT_EQ (message->getWidth(), viewport->getMaximumVisibleWidth());
    EXPECT_GT (message->getHeight(), viewport->getHeight());
    EXPECT_TRUE (viewport->canScrollVertically());
    EXPECT_TRUE (viewport->getVerticalScrollBar().isVisible());
    EXPECT_FALSE (viewport->getHorizontalScrollBar().isVisible());
}

TEST_F (DialogManagerTest, PaintsTheApplicationsDialogColourAndItsText)
{
    manager().showMessage ("Title", "Message", { "OK" });
    auto& dialog = *manager().getCurrentDialog();
    // This look is used only to read its window colour, which is expected where the application
    // sets none.
    const FlatButtonLookAndFeel flat;
    const auto flatBackground = flat.findColour (juce::ResizableWindow::backgroundColourId);

    // Without the application's colour: the dialog look's window colour.
    auto image = render (dialog);
    // Pixel (5, 200) lies in the left margin beside the message area, where only the dialog
    // background shows.
    EXPECT_TRUE (sameRgb (image.getPixelAt (5, 200), flatBackground));

    VelmorLookAndFeel look;
    look.setColour (DialogComponent::backgroundColourId, juce::Colour (0xff280040));
    // The scoped default look gives the dialog the application's colour from the next render on.
    ScopedDefaultLookAndFeel scoped (look);

    image = render (dialog);
    EXPECT_TRUE (sameRgb (image.getPixelAt (5, 200), juce::Colour (0xff280040)));
    // Buttons start at y 380. The separating line is one row, at y 360, in the flat look's colour,
    // and y 361 is back to the dialog colour.
    EXPECT_TRUE (sameRgb (image.getPixelAt (5, 360), flatBackground)) << "the line above the buttons";
    EXPECT_TRUE (sameRgb (image.getPixelAt (5, 361), juce::Colour (0xff280040)));

    // Counts pixels with brightness above 0.5 inside an area. The areas below are the title,
    // viewport and button bounds checked in the layout test.
    const auto lightPixels = [&image] (juce::Rectangle<int> area)
    {
        return countPixels (image.getClippedImage (area), [] (juce::Colour c) { return c.getBrightness() > 0.5f; });
    };

    EXPECT_GT (lightPixels ({ 25, 0, 750, 100 }), 50) << "title";
    EXPECT_GT (lightPixels ({ 30, 100, 745, 230 }), 50) << "message";
    EXPECT_GT (lightPixels (dialog.getButton (0)->getBounds()), 10) << "button";
}

TEST_F (DialogManagerTest, AsyncRequestFromAThreadOpensOnceDelivered)
{
    auto result = makeRecord();

    struct Poster : juce::Thread
    {
        // The Record is shared, so the callback can still write into it after the thread has
        // ended.
        explicit Poster (RecordPtr r) : juce::Thread ("poster"), record (std::move (r)) {}

        void run() override
        {
            // Called off the message thread. The dialog can only appear once the message loop
            // delivers the request.
            DialogManager::showMessageAsync ("From a thread", "Installed the plug-ins", { "OK" },
                                             new RecordingCallback (record));
        }

        RecordPtr record;
    } poster (result);

    poster.startThread();
    ASSERT_TRUE (poster.waitForThreadToExit (5000));
    // The thread has finished but no message has been handled yet, so no dialog may exist.
    EXPECT_EQ (manager().getCurrentDialog(), nullptr);

    ASSERT_TRUE (pumpUntil ([] { return manager().getCurrentDialog() != nullptr; }));
    EXPECT_EQ (manager().getCurrentDialog()->getTitleText(), "From a thread");

    // The close is posted before the next show. The first dialog must end with -1, and the "Next"
    // dialog, which has no callback, is left open.
    DialogManager::closeAsync();
    DialogManager::showMessageAsync ("Next", "After the close", { "OK" });
    ASSERT_TRUE (waitUntilFinished (result));

    EXPECT_EQ (result->results, std::vector<int> { -1 });
    ASSERT_NE (manager().getCurrentDialog(), nullptr);
    EXPECT_EQ (manager().getCurrentMessage(), "After the close");
}

TEST_F (DialogManagerTest, ManyThreadsPostingAtOnce)
{
    // Four threads posting 25 requests each, 100 in all, each with its own record.
    constexpr int threads = 4, perThread = 25;
    std::vector<RecordPtr> records;

    for (int i = 0; i < threads * perThread; ++i)
        records.push_back (makeRecord());

    struct Poster : juce::Thread
    {
        Poster (int i, std::vector<RecordPtr>& r) : juce::Thread ("poster"), index (i), records (r) {}

        void run() override
        {
            for (int n = 0; n < perThread; ++n)
            {
                // Thread 2's fifth request, for example, has k = 2 * 25 + 4 = 54, so the threads
                // never share a record.
                const auto k = index * perThread + n;
                DialogManager::showMessageAsync ("Thread " + juce::String (index), "Request " + juce::String (k),
                                                 { "OK" }, new RecordingCallback (records[(size_t) k]));
            }
        }

        int index;
        // The test's vector outlives the threads, which are all joined below. Each thread touches
        // only its own slice.
        std::vector<RecordPtr>& records;
    };

    juce::OwnedArray<Poster> posters;

    for (int i = 0; i < threads; ++i)
        posters.add (new Poster (i, records))->startThread();

    for (auto* poster : posters)
        ASSERT_TRUE (poster->waitForThreadToExit (MessageLoop::generousDeadlineMs));

    // Every request shows its dialog, which the next one replaces.
    const auto answered = [&records]
    {
        return std::count_if (records.begin(), records.end(), [] (const RecordPtr& r) { return ! r->results.empty(); });
    };

    // All 100 requests are delivered in some order, so 99 dialogs get replaced. The open one can
    // be any of them.
    ASSERT_TRUE (pumpUntil ([&] { return answered() >= threads * perThread - 1; }));

    int replaced = 0, open = 0;

    for (auto& r : records)
    {
        // No callback may be called twice, which would mean one dialog ended twice.
        EXPECT_LE (r->results.size(), 1u);
        replaced += r->results == std::vector<int> { -1 } ? 1 : 0;
        open += r->results.empty() ? 1 : 0;
    }

    EXPECT_EQ (replaced, threads * perThread - 1);
    EXPECT_EQ (open, 1);
    EXPECT_NE (manager().getCurrentDialog(), nullptr);
}

// At shutdown the manager goes with the framework's other singletons; an open
// dialog must leave the desktop before the desktop itself is gone.
TEST_F (DialogManagerTest, DeletingTheManagerClosesItsDialog)
{
    auto result = makeRecord();
    manager().showMessage ("Title", "Left open at exit", { "OK" }, recordInto (result));
    const auto windows = juce::Desktop::getInstance().getNumComponents();

    // Deleting the manager takes its dialog off the desktop at once. The callback's -1 arrives
    // later, through the message loop.
    DialogManager::deleteInstance();
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windows - 1);

    ASSERT_TRUE (waitUntilFinished (result));
    EXPECT_EQ (result->results, std::vector<int> { -1 });
    EXPECT_EQ (manager().getCurrentDialog(), nullptr);
}

// Without a window manager nothing hands the keys back when a dialog's window
// goes: the dialog gives them back to where they were when it opened.
TEST_F (DialogManagerTest, TheKeysGoBackWhereTheyWereWhenADialogThatHasThemCloses)
{
    // A second window with a text field that holds the keys before each dialog opens.
    Window window;
    juce::TextEditor field;
    window.addAndMakeVisible (field);
    field.setBounds (10, 10, 120, 24);
    window.activate();
    Mouse mouse;

    auto fieldHasTheKeys = [&] { return field.hasKeyboardFocus (false); };
    // Grabs focus again on each pump until the field has it, for up to 3000 ms, since the window
    // system may take a while to activate the window.
    auto focusField = [&] { return pumpUntil ([&] { if (! fieldHasTheKeys()) field.grabKeyboardFocus(); return fieldHasTheKeys(); }, 3000); };
    // Passing true also counts a child of the dialog, such as a button, as holding the keys.
    auto dialogHasTheKeys = [] { return pumpUntil ([] { auto* d = manager().getCurrentDialog(); return d != nullptr && d->hasKeyboardFocus (true); }, 3000); };

    // A chosen button: back to the field.
    ASSERT_TRUE (focusField());
    manager().showMessage ("Title", "First", { "OK" });
    ASSERT_TRUE (dialogHasTheKeys());
    mouse.click (*manager().getCurrentDialog()->getButton (0));
    EXPECT_TRUE (pumpUntil ([] { return manager().getCurrentDialog() == nullptr; }, 3000));
    EXPECT_TRUE (fieldHasTheKeys()) << "chosen";

    // A message shown over the progress dialog: once both are gone, back to
    // where the keys were before the first of them opened.
    ASSERT_TRUE (focusField());
    ProgressDialogComponent::show();
    // Waits until the focused component's top-level window is the progress dialog, so the message
    // dialog opens while the progress dialog holds the keys.
    ASSERT_TRUE (pumpUntil ([] { auto* f = juce::Component::getCurrentlyFocusedComponent();
                                 return f != nullptr && dynamic_cast<ProgressDialogComponent*> (f->getTopLevelComponent()) != nullptr; }, 3000));
    manager().showMessage ("Title", "Over the progress", { "OK" });
    ASSERT_TRUE (dialogHasTheKeys());
    // The progress dialog closes first, while the message is still open. After the message is
    // answered, focus must skip past the progress dialog to the field.
    ProgressDialogComponent::close();
    mouse.click (*manager().getCurrentDialog()->getButton (0));
    EXPECT_TRUE (pumpUntil ([] { return manager().getCurrentDialog() == nullptr; }, 3000));
    EXPECT_TRUE (fieldHasTheKeys()) << "nested";

    // Keys the user took elsewhere meanwhile stay there.
    ASSERT_TRUE (focusField());
    manager().showMessage ("Title", "Second", { "OK" });
    ASSERT_TRUE (dialogHasTheKeys());
    // Drops every focus, so the keys are no longer with the dialog when close runs. Close must
    // then not pull them back to the field.
    juce::Component::unfocusAllComponents();
    manager().close();
    EXPECT_FALSE (fieldHasTheKeys()) << "left";
}
