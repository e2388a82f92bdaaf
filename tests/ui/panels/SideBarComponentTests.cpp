/*
 * Tests the side bar's layout and behaviour. Six tabs are stacked in rows of 50, and the heart
 * button and the version text sit in the foot strip. A panel holder floats in the parent and shows
 * at most one tab's panel. The stage rows are built lazily, Update closes a windowed preview
 * first, and the panels are registered as controller listeners. CheckingSideBar overrides
 * checkForUpdates, so a test can record the preview state at the moment the check starts.
 * SideBarUpdateTest instead uses a real Updater pointed at a local HTTP server, and it checks the
 * dialog the user sees for each outcome of the check.
 */
#include "tests/ui/panels/PanelTestSupport.h"
#include "tests/update/UpdateTestSupport.h"
#include "ui/panels/SideBarComponent.h"

using namespace PanelTest;

namespace
{
    // Sees when the user-requested check starts, in place of the update service.
    struct CheckingSideBar : SideBarComponent
    {
        void checkForUpdates() override
        {
            // Records true only when a controller is attached, windowed is off and no preview
            // window exists, so a test can tell that the windowed preview was closed before the
            // check began.
            checks.add (controller != nullptr && ! controller->windowed && controller->getPreviewWindow() == nullptr);
        }

        juce::Array<bool> checks;
    };

    struct PreviewListener : KorvController::Listener
    {
        // Counts preview broadcasts, so a test can prove that Update sent none.
        void previewSettingsChanged() override    { ++updates; }
        int updates = 0;
    };

    // The side bar in the left column of a main-window-sized parent, as the
    // main component places it.
    class SideBarTest : public PanelTestBase
    {
    protected:
        SideBarTest()
        {
            window.addAndMakeVisible (sideBar);
            // The side bar is at x 0, y 50 and 120 wide, so the holder bounds expected below start
            // at x 120, its right edge, and y 50.
            sideBar.setBounds (0, 50, 120, 650);
            controller.addListener (&sideBar);
            controller.addListener (&previewListener);
        }

        void clickTab (int index)
        {
            mouse.click (*sideBar.getTab (index));
        }

        juce::Array<int> tabsOn() const
        {
            juce::Array<int> on;

            for (int i = 0; i < 6; ++i)
                if (sideBar.getTab (i)->getToggleState())
                    on.add (i);

            return on;
        }

        KorvController controller { KorvController::StartupJobs::skip };
        ToolkitTest::Window window { { 0, 0, 1000, 700 } };
        CheckingSideBar sideBar;
        PreviewListener previewListener;
        ToolkitTest::Mouse mouse;
    };
}

TEST_F (SideBarTest, TabsStackFromTheTopAndTheHeartSitsInTheFootStrip)
{
    const char* texts[] = { "File", "Guide", "Stage", "Looks", "Preview", "Update" };

    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (sideBar.getTab (i)->getButtonText(), texts[i]);
        // Tab i sits at y = 50 * i; for example, the Update tab (5) covers 250 to 300.
        EXPECT_EQ (sideBar.getTab (i)->getBounds(), juce::Rectangle<int> (0, i * 50, 120, 50));
    }

    // In the 650-high bar the heart sits at y 621, which is 29 above the bottom, and it is 8 high.
    EXPECT_EQ (sideBar.getHeartButton().getBounds(), juce::Rectangle<int> (16, 621, 78, 8));

    // Too short for six tabs: the last get what is left, the heart nothing.
    sideBar.setSize (120, 220);
    // At 220 high, tabs 0 to 3 fill 0 to 200, tab 4 gets the last 20, and tab 5 starts at 220 with
    // zero height.
    EXPECT_EQ (sideBar.getTab (4)->getBounds(), juce::Rectangle<int> (0, 200, 120, 20));
    EXPECT_EQ (sideBar.getTab (5)->getBounds(), juce::Rectangle<int> (0, 220, 120, 0));
    EXPECT_EQ (sideBar.getHeartButton().getBounds(), juce::Rectangle<int> (16, 241, 78, 0));
}

TEST_F (SideBarTest, EveryTabAndMenuCommandReadsWholeInThisSystemsFont)
{
    // Each drawn by the side bar's look, between indents at both ends.
    auto expectReadsWhole = [] (juce::TextButton& button)
    {
        // ASSERT inside a void lambda returns only from the lambda. The cast checks that the
        // textIndent used below belongs to the look that draws this button.
        ASSERT_NE (dynamic_cast<BoldItalicLabelLookAndFeel*> (&button.getLookAndFeel()), nullptr) << button.getButtonText();
        auto font = button.getLookAndFeel().getTextButtonFont (button, button.getHeight());
        // The room is the width minus one indent at each end, so the whole text must fit between
        // them without clipping.
        auto room = (float) (button.getWidth() - 2 * BoldItalicLabelLookAndFeel::textIndent);
        EXPECT_LE (juce::GlyphArrangement::getStringWidth (font, button.getButtonText()), room) << button.getButtonText();
        // Also checks that the font was not shrunk below 12 to make the text fit.
        EXPECT_GE (font.getHeight(), 12.0f) << button.getButtonText() << " still reads";
    };

    for (int i = 0; i < 6; ++i)
        expectReadsWhole (*sideBar.getTab (i));

    // The menus while they are open.
    clickTab (SideBarComponent::fileTab);

    for (auto index : { FileMenuComponent::newButton, FileMenuComponent::loadButton,
                        FileMenuComponent::saveAsButton, FileMenuComponent::relinkButton })
        expectReadsWhole (*sideBar.getFileMenu().getButton (index));

    clickTab (SideBarComponent::previewTab);

    for (int i = 0; i < 3; ++i)
        expectReadsWhole (*sideBar.getPreviewMenu().getButton (i));
}

TEST_F (SideBarTest, PaintsTheVersionInTheFootStrip)
{
    // Must agree with the up-to-date case in the update test below, which serves 1.5.3 as the
    // newest version.
    EXPECT_EQ (SideBarComponent::versionText, "v1.5.3");

    auto image = ToolkitTest::render (sideBar);
    auto isWhite = [] (juce::Colour c) { return c.getBrightness() > 0.9f; };

    // The foot strip must hold more than 20 bright pixels. The region from y 300 to 550, between
    // the last tab and the strip, must hold none.
    EXPECT_GT (ToolkitTest::countPixels (image.getClippedImage ({ 10, 600, 60, 50 }), isWhite), 20);
    EXPECT_EQ (ToolkitTest::countPixels (image.getClippedImage ({ 0, 300, 120, 250 }), isWhite), 0);
}

TEST_F (SideBarTest, OpeningATabClosesTheOpenOneAndClickingItAgainClosesIt)
{
    auto& holder = sideBar.getPanelHolder();
    // The holder is a child of the window rather than of the side bar, so it can reach past the
    // side bar's 120-pixel width.
    EXPECT_EQ (holder.getParentComponent(), &window) << "the holder floats in the side bar's parent";
    EXPECT_EQ (holder.getNumChildComponents(), 0);

    clickTab (SideBarComponent::stageTab);
    EXPECT_EQ (tabsOn(), juce::Array<int> (SideBarComponent::stageTab));
    ASSERT_EQ (holder.getNumChildComponents(), 1);
    EXPECT_EQ (holder.getChildComponent (0), &sideBar.getStageList());
    EXPECT_TRUE (holder.isVisible());
    // The holder sits at the side bar's right edge and top, is 240 wide, and takes its height from
    // the panel it shows.
    EXPECT_EQ (holder.getBounds(), juce::Rectangle<int> (120, 50, 240, sideBar.getStageList().getHeight()));

    clickTab (SideBarComponent::guideTab);
    EXPECT_EQ (tabsOn(), juce::Array<int> (SideBarComponent::guideTab));
    ASSERT_EQ (holder.getNumChildComponents(), 1);
    EXPECT_EQ (holder.getChildComponent (0), &sideBar.getGuidePanel());
    EXPECT_EQ (holder.getBounds(), juce::Rectangle<int> (120, 50, 240, 30));
    // Switching tabs takes the previous panel out of the holder entirely, not just hides it.
    EXPECT_EQ (sideBar.getStageList().getParentComponent(), nullptr);

    // Clicking the open tab again closes it, and the empty holder hides.
    clickTab (SideBarComponent::guideTab);
    EXPECT_TRUE (tabsOn().isEmpty());
    EXPECT_EQ (holder.getNumChildComponents(), 0);
    EXPECT_FALSE (holder.isVisible());
}

TEST_F (SideBarTest, TheStageListBuildsItsRowsOnlyWhileItsTabIsOpen)
{
    auto screen = [] (juce::int64 id, int slices)
    {
        ArenaScreen record;
        record.uniqueId = id;
        record.name = "Screen " + juce::String (id);

        for (int k = 1; k <= slices; ++k)
        {
            ArenaSliceRecord slice;
            // Slice ids are id * 10 + k, so screen 1 gets 11, 12 and 13; inputs are placed 20
            // apart on x.
            slice.uniqueId = id * 10 + k;
            slice.name = "Slice " + juce::String (slice.uniqueId);
            slice.inputRect.addRectangle ((float) k * 20.0f, 0.0f, 10.0f, 10.0f);
            slice.outputShape = slice.inputRect;
            record.slices.add (slice);
        }

        return record;
    };

    auto& stageList = sideBar.getStageList();
    controller.setScreens ({ screen (1, 3) });
    controller.broadcast ([] (KorvController::Listener& l) { l.modelChanged(); });
    // The model changed while no tab was open, so the rows stay unbuilt.
    EXPECT_TRUE (stageList.getSliceRows().isEmpty()) << "no tab is open";

    clickTab (SideBarComponent::stageTab);
    ASSERT_EQ (stageList.getSliceRows().size(), 3);
    // The height is 60 per screen plus 30 per slice: one screen with three slices gives 150.
    EXPECT_EQ (sideBar.getPanelHolder().getBounds(), juce::Rectangle<int> (120, 50, 240, 60 + 3 * 30));

    // Changed while another tab is open: the list catches up when its tab opens again.
    clickTab (SideBarComponent::guideTab);
    // A SafePointer goes null when the row is deleted, which shows when the rebuild happens.
    const juce::Component::SafePointer<SliceButtonComponent> oldRow (stageList.getSliceRows().getFirst());
    controller.setScreens ({ screen (1, 3), screen (2, 2) });
    controller.broadcast ([] (KorvController::Listener& l) { l.modelChanged(); });
    // The row is still alive, so no rebuild happened while the Guide tab was open.
    EXPECT_NE (oldRow, nullptr);

    clickTab (SideBarComponent::stageTab);
    EXPECT_EQ (oldRow, nullptr);
    EXPECT_EQ (stageList.getSliceRows().size(), 5);
    // Two screens and five slices give 120 + 150 = 270.
    EXPECT_EQ (sideBar.getPanelHolder().getBounds(), juce::Rectangle<int> (120, 50, 240, 2 * 60 + 5 * 30));
}

TEST_F (SideBarTest, TheHolderFollowsTheOpenPanelsSize)
{
    clickTab (SideBarComponent::looksTab);
    // Resizing the open panel alone must move the holder to the same size.
    sideBar.getLooksList().setSize (300, 420);

    EXPECT_EQ (sideBar.getPanelHolder().getBounds(), juce::Rectangle<int> (120, 50, 300, 420));
}

TEST_F (SideBarTest, UpdateTurnsTheWindowedPreviewOffBeforeTheCheckAndStaysOff)
{
    clickTab (SideBarComponent::stageTab);
    // The Stage tab is opened first so the test can see that Update closes it too.
    controller.setSwitch (PreviewController::windowSwitch, true);
    ASSERT_NE (controller.getPreviewWindow(), nullptr);

    clickTab (SideBarComponent::updateTab);

    // Exactly one check ran, and it was recorded with windowed already off and no preview window.
    EXPECT_EQ (sideBar.checks, juce::Array<bool> (true));
    EXPECT_TRUE (tabsOn().isEmpty());
    EXPECT_FALSE (sideBar.getPanelHolder().isVisible());
}

TEST_F (SideBarTest, UpdateLeavesAPreviewThatIsNotWindowedAlone)
{
    controller.setSwitch (PreviewController::spoutSwitch, true);
    auto* preview = controller.getPreview();
    ASSERT_NE (preview, nullptr);
    previewListener.updates = 0;

    clickTab (SideBarComponent::updateTab);

    EXPECT_EQ (sideBar.checks.size(), 1);
    // No broadcast and the same preview object, so the Spout preview was neither rebuilt nor
    // notified.
    EXPECT_EQ (previewListener.updates, 0);
    EXPECT_EQ (controller.getPreview(), preview);
    EXPECT_TRUE (tabsOn().isEmpty());
}

TEST_F (SideBarTest, AFileCommandClosesTheFileMenuOnceItsClickIsOver)
{
    clickTab (SideBarComponent::fileTab);
    ASSERT_EQ (sideBar.getPanelHolder().getChildComponent (0), &sideBar.getFileMenu());

    // Replaced by a function that ignores its argument, so clicking Save As opens nothing.
    sideBar.getFileMenu().saveAs = [] (std::function<void()>) {};
    mouse.click (*sideBar.getFileMenu().getButton (FileMenuComponent::saveAsButton));
    // The menu is still open right after the click; it closes later, which the pump below waits
    // for.
    EXPECT_EQ (tabsOn(), juce::Array<int> (SideBarComponent::fileTab));

    EXPECT_TRUE (ToolkitTest::pumpUntil ([this] { return tabsOn().isEmpty(); }));
    EXPECT_FALSE (sideBar.getPanelHolder().isVisible());
}

TEST_F (SideBarTest, TheHeartShowsTheCredits)
{
    mouse.click (sideBar.getHeartButton());

    auto* dialog = DialogManager::getInstance()->getCurrentDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getTitleText(), "<3");
    ASSERT_EQ (dialog->getNumButtons(), 1);
    EXPECT_EQ (dialog->getButton (0)->getButtonText(), "Awww...");

    // Paragraphs are separated by a blank CRLF line. Each separator becomes one '|' to split on,
    // so two paragraphs give size 2.
    auto paragraphs = juce::StringArray::fromTokens (dialog->getMessageText().replace ("\r\n\r\n", "|"), "|", {});
    EXPECT_EQ (paragraphs.size(), 2);
}

TEST_F (SideBarTest, RegistersItsPanelsOnceAndTheyLeaveWithIt)
{
    const auto panelsOf = [] (SideBarComponent& bar)
    {
        return juce::Array<const KorvController::Listener*> { &bar.getFileMenu(), &bar.getStageList(),
                                                              &bar.getLooksList(), &bar.getGuidePanel(),
                                                              &bar.getPreviewMenu() };
    };

    // Each panel must appear exactly once among the controller's listeners.
    for (auto* panel : panelsOf (sideBar))
        EXPECT_EQ (timesRegistered (controller, panel), 1);

    EXPECT_EQ (sideBar.getFileMenu().controller, &controller);

    // The Looks list's add-items row joins once the list shows; a rebuild of
    // the list replaces it.
    const auto before = controller.getNumListeners();
    clickTab (SideBarComponent::looksTab);
    // Opening the Looks tab adds exactly one listener, the add-items row.
    EXPECT_EQ (controller.getNumListeners(), before + 1);
    controller.selectFirstLook();
    // Selecting a look rebuilds the list, and the listener count does not grow.
    EXPECT_EQ (controller.getNumListeners(), before + 1);

    {
        SideBarComponent another;
        // A second side bar registered with the same controller must not register the first one's
        // panels twice. Leaving this scope must remove its own panels.
        controller.addListener (&another);

        for (auto* panel : panelsOf (another))
            EXPECT_EQ (timesRegistered (controller, panel), 1);
    }

    EXPECT_EQ (controller.getNumListeners(), before + 1) << "the other side bar's panels left with it";
}

namespace
{
    // The side bar with its own, real Updater, whose service is a server on
    // this machine.
    class SideBarUpdateTest : public PanelTestBase
    {
    protected:
        void SetUp() override
        {
            PanelTestBase::SetUp();
            // A failed ASSERT in SetUp stops the test before its body runs.
            ASSERT_TRUE (UpdateSettings::useLocalServiceForTesting (server.getBaseUrl()));
        }

        void TearDown() override
        {
            // The side bar goes first, while the window and server it used still exist; the
            // service choice is cleared last.
            sideBar.reset();
            PanelTestBase::TearDown();
            UpdateSettings::useLocalServiceForTesting ({});
        }

        // Made after the service was chosen: an Updater takes its address when made.
        void makeSideBar()
        {
            sideBar = std::make_unique<SideBarComponent>();
            window.addAndMakeVisible (*sideBar);
            sideBar->setBounds (0, 50, 120, 650);
            controller.addListener (sideBar.get());
        }

        static DialogComponent* dialog()    { return DialogManager::getInstance()->getCurrentDialog(); }

        LocalHttpServer server;
        KorvController controller { KorvController::StartupJobs::skip };
        ToolkitTest::Window window { { 0, 0, 1000, 700 } };
        std::unique_ptr<SideBarComponent> sideBar;
        ToolkitTest::Mouse mouse;
    };
}

// "Update" runs a real, not silent, check: the user is told the outcome
// whatever it is, also when the program is up to date, the service is down
// or out of reach, or it accepts the check and then says nothing.
TEST_F (SideBarUpdateTest, UpdateTellsTheUserWhatTheCheckFound)
{
    using namespace UpdateTest;

    // The reply is held back for 120000 ms, so the expected failure message has to come from the
    // check giving up rather than from an answer.
    auto stalled = LocalHttpServer::Reply::text (overviewXml ("1.6.0"));
    stalled.silenceMs = 120000;

    struct Case
    {
        const char* name;
        LocalHttpServer::Reply overview;
        juce::String service;       // empty: this test's server
        juce::String title, message;
    };

    const Case cases[] = {
        { "up to date",     LocalHttpServer::Reply::text (overviewXml ("1.5.3")),        {},
                            "All good!",            Texts::upToDate + "Keep going!" },
        { "newer",          LocalHttpServer::Reply::text (overviewXml ("1.6.0", "Faster.")), {},
                            "Update available!",    "Faster.\nWould you like to download and install version 1.6.0?" },
        { "service down",   LocalHttpServer::Reply::text ("Not here", 404),               {},
                            "Something went wrong", Texts::couldNotGetInfo },
        { "out of reach",   LocalHttpServer::Reply::text (overviewXml ("1.5.3")),        "http://127.0.0.1:1/",
                            "Something went wrong", Texts::couldNotGetInfo },
        { "silent service", stalled,                                                     {},
                            "Something went wrong", Texts::couldNotGetInfo },
    };

    // Served as a quoted line ending in CRLF; the up-to-date case expects only the bare text after
    // Texts::upToDate.
    server.serve (statusMessagePath, LocalHttpServer::Reply::text ("\"Keep going!\"\r\n"));

    for (auto& c : cases)
    {
        // Closes the previous case's dialog, so the pump below waits for this case's own one.
        DialogManager::getInstance()->close();
        server.serve (overviewPath, c.overview);
        // Only the out-of-reach case names a service other than this server.
        ASSERT_TRUE (UpdateSettings::useLocalServiceForTesting (c.service.isEmpty() ? server.getBaseUrl() : c.service));
        // A new side bar is made for each case, after the service was chosen.
        makeSideBar();

        mouse.click (*sideBar->getTab (SideBarComponent::updateTab));
        // Update acts as a command and is not left toggled on.
        EXPECT_FALSE (sideBar->getTab (SideBarComponent::updateTab)->getToggleState()) << c.name;

        ASSERT_TRUE (ToolkitTest::pumpUntil ([] { return dialog() != nullptr; })) << c.name;
        EXPECT_EQ (dialog()->getTitleText(), c.title) << c.name;
        EXPECT_EQ (dialog()->getMessageText(), c.message) << c.name;
    }
}
