/*
 * Tests the preview menu's three toggle buttons against a KorvController: their layout, how each
 * click flips one of the controller's windowed, spout and ndi switches, and how the toggles follow
 * switch changes made elsewhere. The fixture puts the menu in a 300 by 300 window and makes that
 * window the embed parent of the preview. It also registers the menu as a controller listener, so
 * the menu's toggles are refreshed through previewSettingsChanged. The last test uses an X11 probe
 * to count native child windows of the host window while the preview moves between the embedded
 * and the windowed state.
 */
#include "tests/resolume/PreviewTestSupport.h"
#include "tests/ui/panels/PanelTestSupport.h"
#include "resolume/HiddenResizableWindow.h"
#include "resolume/OpenGLPreview.h"
#include "support/X11Probe.h"
#include "ui/panels/PreviewMenuComponent.h"

using namespace PanelTest;

namespace
{
    // The menu in a window, with the window as the home of the embedded preview.
    class PreviewMenuTest : public PanelTestBase
    {
    protected:
        PreviewMenuTest()
        {
            PreviewTestSupport::useOwnSenderScope();
            window.addAndMakeVisible (menu);
            menu.setTopLeftPosition (0, 0);
            // Set before any click, so the first preview a test opens is embedded in this window,
            // which is what previewRunsIn (&window) waits for.
            controller.setEmbedParent (&window);
            controller.addListener (&menu);
        }

        ~PreviewMenuTest() override
        {
            // Runs before the members are destroyed, so a preview left open by a test is shut
            // while its embed parent still exists.
            controller.closePreview();
        }

        void click (int button)         { mouse.click (*menu.getButton (button)); }

        juce::Array<bool> switches() const
        {
            // Same order as the menu's buttons 0, 1 and 2, so switches() and toggles() can be
            // compared element by element with one expected array.
            return { controller.windowed, controller.spout, controller.ndi };
        }

        juce::Array<bool> toggles() const
        {
            juce::Array<bool> states;

            for (int i = 0; i < 3; ++i)
                states.add (menu.getButton (i)->getToggleState());

            return states;
        }

        // Whether the preview's OpenGL context runs inside that window.
        bool previewRunsIn (juce::Component* top) const
        {
            auto* preview = controller.getPreview();
            // Needs both the top-level match and an attached context, so a preview that has moved
            // into the window but has no context yet does not count as running there.
            return top != nullptr && preview != nullptr && preview->getTopLevelComponent() == top
                && juce::OpenGLContext::getContextAttachedTo (*preview) != nullptr;
        }

        KorvController controller { KorvController::StartupJobs::skip };
        ToolkitTest::Window window { { 0, 0, 300, 300 } };
        PreviewMenuComponent menu;
        ToolkitTest::Mouse mouse;
    };
}

TEST_F (PreviewMenuTest, ThreeRowsOfFiftyInReadingOrder)
{
    // The default size is 135 wide, and three rows of 50 give 150 high.
    EXPECT_EQ (menu.getBounds(), juce::Rectangle<int> (0, 0, 135, 150));

    const char* texts[] = { "Windowed", "Spout", "NDI" };

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (menu.getButton (i)->getButtonText(), texts[i]);
        EXPECT_EQ (menu.getButton (i)->getBounds(), juce::Rectangle<int> (0, 50 * i, 135, 50));
    }

    // At 70 high the first row keeps 0 to 50, the second gets the remaining 20, and the third is
    // squeezed to zero height.
    menu.setSize (135, 70);
    EXPECT_EQ (menu.getButton (1)->getBounds(), juce::Rectangle<int> (0, 50, 135, 20));
    EXPECT_EQ (menu.getButton (2)->getHeight(), 0);
}

TEST_F (PreviewMenuTest, EachToggleSetsOnlyItsOwnSwitch)
{
    struct Case { int button; juce::Array<bool> expected; };

    const Case cases[] = {
        { PreviewMenuComponent::spoutButton,    { false, true, false } },
        { PreviewMenuComponent::ndiButton,      { false, false, true } },
        { PreviewMenuComponent::windowedButton, { true, false, false } },
    };

    for (const auto& c : cases)
    {
        // Every case starts with all switches off, because the second click of the previous case
        // turned its own switch off again.
        click (c.button);
        EXPECT_EQ (switches(), c.expected) << c.button;
        EXPECT_EQ (toggles(), c.expected) << c.button;
        EXPECT_NE (controller.getPreview(), nullptr) << c.button;

        click (c.button);
        EXPECT_EQ (switches(), juce::Array<bool> ({ false, false, false })) << c.button;
        EXPECT_EQ (controller.getPreview(), nullptr) << "all off: no preview";
    }
}

TEST_F (PreviewMenuTest, WindowedOpensTheWindowAndClosingItTurnsTheToggleOff)
{
    // NDI is turned on first, so there is still a reason to keep the embedded preview once the
    // window closes.
    click (PreviewMenuComponent::ndiButton);
    click (PreviewMenuComponent::windowedButton);
    ASSERT_NE (controller.getPreviewWindow(), nullptr);
    EXPECT_EQ (toggles(), juce::Array<bool> ({ true, false, true }));

    // Closed through the preview's own close button rather than the menu, so the menu has to learn
    // from the controller that windowed went off; the window goes away asynchronously, hence the
    // pump.
    controller.getPreview()->getCloseButton().triggerClick();
    ASSERT_TRUE (ToolkitTest::pumpUntil ([this] { return controller.getPreviewWindow() == nullptr; }));

    EXPECT_EQ (toggles(), juce::Array<bool> ({ false, false, true }));
    EXPECT_NE (controller.getPreview(), nullptr) << "NDI keeps the embedded preview";
}

TEST_F (PreviewMenuTest, TogglesFollowSwitchesChangedElsewhere)
{
    controller.spout = true;
    // The field is set directly, so only this call can bring the change to the menu.
    controller.updatePreview();
    EXPECT_EQ (toggles(), juce::Array<bool> ({ false, true, false }));

    // Opening the panel re-reads the switches also without a broadcast.
    controller.ndi = true;
    menu.previewSettingsChanged();
    EXPECT_EQ (toggles(), juce::Array<bool> ({ false, true, true }));
}

TEST_F (PreviewMenuTest, TogglingTheWindowManyTimesLeavesNothingBehindInTheHostWindow)
{
    // Beside the menu: tells when the host window was drawn again.
    struct PaintCounter : juce::Component
    {
        void paint (juce::Graphics& g) override     { g.fillAll (juce::Colours::grey); ++paints; }
        int paints = 0;
    };

    PaintCounter counter;
    window.addAndMakeVisible (counter);
    counter.setBounds (150, 0, 100, 100);

    // The probe talks to the X server directly, so it sees the native windows that the toolkit's
    // component tree does not show.
    X11Probe probe;
    ASSERT_TRUE (probe.isAvailable());
    // The peer's native handle is the host's X window, and the probe counts the windows under it.
    auto host = (unsigned long) (juce::pointer_sized_uint) window.getPeer()->getNativeHandle();

    for (auto output : { PreviewMenuComponent::spoutButton, PreviewMenuComponent::ndiButton })
    {
        click (output);
        // Context attachment is asynchronous, so each switch waits for up to 5000 ms.
        ASSERT_TRUE (ToolkitTest::pumpUntil ([this] { return previewRunsIn (&window); }, 5000)) << output;

        for (int i = 0; i < 6; ++i)
        {
            click (PreviewMenuComponent::windowedButton);
            ASSERT_TRUE (ToolkitTest::pumpUntil ([this] { return previewRunsIn (controller.getPreviewWindow()); }, 5000)) << output;
            // While the preview is windowed, the host must hold no child window, so no earlier
            // embedded context left its window behind.
            EXPECT_EQ (probe.countChildWindows (host), 0) << output << ", cycle " << i;

            click (PreviewMenuComponent::windowedButton);
            ASSERT_TRUE (ToolkitTest::pumpUntil ([this] { return previewRunsIn (&window); }, 5000)) << output;
        }

        // Only the running context's own window is inside the host.
        EXPECT_EQ (probe.countChildWindows (host), 1) << output;

        // Drawn again as a window moved off it would have it: its repaint
        // list must hold only contexts that still exist.
        auto paintsBefore = counter.paints;
        // Sends an expose to the host and then waits for the counter to paint again.
        ASSERT_TRUE (probe.expose (host));
        EXPECT_TRUE (ToolkitTest::pumpUntil ([&] { return counter.paints > paintsBefore; }, 5000)) << output;

        click (output);
        EXPECT_EQ (controller.getPreview(), nullptr) << output;
        // With the output off as well, the preview is gone and the host has no child windows left.
        EXPECT_EQ (probe.countChildWindows (host), 0) << output;
    }
}
