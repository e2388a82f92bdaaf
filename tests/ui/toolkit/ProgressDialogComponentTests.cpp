/*
 * Tests the single progress dialog that is reached through static show, update and close calls and
 * through a static instance pointer, which becomes null once the dialog is gone. Show opens one
 * modal dialog with a Cancel button and a progress bar. Update sets its message and clamps the
 * progress to the range 0 to 1. Cancel ends the dialog with result 0 and close ends it with result
 * 1. Calls made with no dialog open do nothing, a second show keeps the first dialog, and updates
 * are dropped while a message dialog sits above it.
 */
#include "tests/ui/toolkit/DialogTestSupport.h"

using namespace ToolkitTest;

using ProgressDialogTest = DialogTest;

namespace
{
    juce::Slider* barOf (ProgressDialogComponent& dialog)
    {
        return DialogTest::findChild<juce::Slider> (dialog);
    }
}

TEST_F (ProgressDialogTest, UpdateWithoutAnOpenDialogDoesNothing)
{
    // Neither update nor close needs an open dialog: both do nothing, whether before the first
    // show or after a close.
    ProgressDialogComponent::update ("early", 0.5f);
    ProgressDialogComponent::close();
    EXPECT_EQ (ProgressDialogComponent::instance, nullptr);

    ProgressDialogComponent::show();
    ProgressDialogComponent::close();
    ProgressDialogComponent::update ("late", 0.5f);
    EXPECT_EQ (ProgressDialogComponent::instance, nullptr);
}

TEST_F (ProgressDialogTest, OpensWithItsTextsAndBar)
{
    ProgressDialogComponent::show();
    auto* dialog = ProgressDialogComponent::instance.getComponent();
    ASSERT_NE (dialog, nullptr);

    EXPECT_TRUE (dialog->isCurrentlyModal());
    EXPECT_EQ (dialog->getTitleText(), "Hang on...");
    EXPECT_EQ (dialog->getMessageText(), "Progressing");
    ASSERT_EQ (dialog->getNumButtons(), 1);
    EXPECT_EQ (dialog->getButton (0)->getButtonText(), " Cancel");

    auto* bar = barOf (*dialog);
    ASSERT_NE (bar, nullptr);
    // The bar's place inside the dialog is fixed, and it starts empty.
    EXPECT_EQ (bar->getBounds(), juce::Rectangle<int> (25, 150, 750, 40));
    EXPECT_EQ (bar->getSliderStyle(), juce::Slider::LinearBar);
    EXPECT_DOUBLE_EQ (bar->getValue(), 0.0);
}

TEST_F (ProgressDialogTest, UpdateShowsTextAndClampedProgress)
{
    ProgressDialogComponent::show();
    auto& dialog = *ProgressDialogComponent::instance;

    ProgressDialogComponent::update ("Downloading", 0.25f);
    EXPECT_EQ (dialog.getMessageText(), "Downloading");
    EXPECT_NEAR (dialog.getProgress(), 0.25, 1e-6);

    // Progress outside 0 to 1 is clamped: 1.7 shows as 1, and -0.5 below as 0.
    ProgressDialogComponent::update ("Almost", 1.7f);
    EXPECT_DOUBLE_EQ (dialog.getProgress(), 1.0);

    ProgressDialogComponent::update ("Back", -0.5f);
    EXPECT_NEAR (dialog.getProgress(), 0.0, 1e-6);
}

TEST_F (ProgressDialogTest, CancelGivesZeroAndClearsTheInstance)
{
    auto result = makeRecord();
    ProgressDialogComponent::show (recordInto (result));
    // A safe pointer turns null when its component is deleted, so it shows that cancel destroys
    // the dialog rather than just hiding it.
    juce::Component::SafePointer<ProgressDialogComponent> dialog (ProgressDialogComponent::instance);
    // Lets the messages posted by show run before the click.
    handleMessagesPostedSoFar();

    Mouse mouse;
    mouse.click (*dialog->getButton (0));

    EXPECT_EQ (ProgressDialogComponent::instance, nullptr);
    EXPECT_EQ (dialog.getComponent(), nullptr);

    ASSERT_TRUE (waitUntilFinished (result));
    // Cancel reports 0 to the callback, exactly once.
    EXPECT_EQ (result->results, std::vector<int> { 0 });
}

TEST_F (ProgressDialogTest, CloseGivesOne)
{
    auto result = makeRecord();
    ProgressDialogComponent::show (recordInto (result));
    // Counting desktop windows shows that close takes the dialog's own window away: there is one
    // fewer afterwards.
    const auto windows = juce::Desktop::getInstance().getNumComponents();

    ProgressDialogComponent::close();
    EXPECT_EQ (ProgressDialogComponent::instance, nullptr);
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windows - 1);

    ASSERT_TRUE (waitUntilFinished (result));
    EXPECT_EQ (result->results, std::vector<int> { 1 });
    // The callback is destroyed once it has run.
    EXPECT_TRUE (result->deleted);
}

TEST_F (ProgressDialogTest, ShowingTwiceKeepsOneDialogAndDropsTheSecondCallback)
{
    auto first = makeRecord(), second = makeRecord();
    ProgressDialogComponent::show (recordInto (first));
    auto* dialog = ProgressDialogComponent::instance.getComponent();

    // The second show keeps the open dialog and destroys its callback without calling it, so only
    // the first callback ever gets a result.
    ProgressDialogComponent::show (recordInto (second));
    EXPECT_EQ (ProgressDialogComponent::instance.getComponent(), dialog);
    EXPECT_TRUE (second->deleted);

    ProgressDialogComponent::close();
    ASSERT_TRUE (waitUntilFinished (first));
    EXPECT_EQ (first->results, std::vector<int> { 1 });
    EXPECT_TRUE (second->results.empty());
}

TEST_F (ProgressDialogTest, UpdatesAreSkippedWhileAMessageDialogIsAbove)
{
    ProgressDialogComponent::show();
    auto& dialog = *ProgressDialogComponent::instance;
    ProgressDialogComponent::update ("Downloading", 0.2f);

    // While a message dialog is above, updates are ignored, and the text and bar keep their last
    // values.
    DialogManager::getInstance()->showMessage ("Careful", "Something to read first", { "OK" });
    ProgressDialogComponent::update ("Skipped", 0.5f);
    EXPECT_EQ (dialog.getMessageText(), "Downloading");
    EXPECT_NEAR (dialog.getProgress(), 0.2, 1e-6);

    DialogManager::getInstance()->close();
    // Closing the message does not apply the dropped update later; only the next update call
    // shows.
    handleMessagesPostedSoFar();
    EXPECT_EQ (dialog.getMessageText(), "Downloading") << "a skipped update is not replayed";

    ProgressDialogComponent::update ("Installing", 0.8f);
    EXPECT_EQ (dialog.getMessageText(), "Installing");
    EXPECT_NEAR (dialog.getProgress(), 0.8, 1e-6);
}

TEST_F (ProgressDialogTest, ClickingTheBarDoesNothing)
{
    ProgressDialogComponent::show();
    auto& dialog = *ProgressDialogComponent::instance;
    ProgressDialogComponent::update ("Downloading", 0.3f);
    handleMessagesPostedSoFar();

    auto* bar = barOf (dialog);
    Mouse mouse;
    // The bar is a slider, and a press and drag across it could change its value; progress must
    // stay at 0.3 and the dialog must stay open.
    mouse.moveTo (*bar, { 600.0f, 20.0f });
    mouse.press (*bar, { 600.0f, 20.0f });
    mouse.dragTo (*bar, { 700.0f, 20.0f });
    mouse.release (*bar, { 700.0f, 20.0f });
    handleMessagesPostedSoFar();

    EXPECT_NEAR (dialog.getProgress(), 0.3, 1e-6);
    EXPECT_EQ (ProgressDialogComponent::instance.getComponent(), &dialog);
}
