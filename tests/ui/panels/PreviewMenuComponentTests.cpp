#include "tests/resolume/PreviewTestSupport.h"
#include "tests/ui/panels/PanelTestSupport.h"
#include "resolume/OpenGLPreview.h"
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
            controller.setEmbedParent (&window);
            controller.addListener (&menu);
        }

        ~PreviewMenuTest() override
        {
            controller.closePreview();
        }

        void click (int button)         { mouse.click (*menu.getButton (button)); }

        juce::Array<bool> switches() const
        {
            return { controller.windowed, controller.spout, controller.ndi };
        }

        juce::Array<bool> toggles() const
        {
            juce::Array<bool> states;

            for (int i = 0; i < 3; ++i)
                states.add (menu.getButton (i)->getToggleState());

            return states;
        }

        KorvController controller { KorvController::StartupJobs::skip };
        ToolkitTest::Window window { { 0, 0, 300, 300 } };
        PreviewMenuComponent menu;
        ToolkitTest::Mouse mouse;
    };
}

TEST_F (PreviewMenuTest, ThreeRowsOfFiftyInReadingOrder)
{
    EXPECT_EQ (menu.getBounds(), juce::Rectangle<int> (0, 0, 135, 150));

    const char* texts[] = { "Windowed", "Spout", "NDI" };

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (menu.getButton (i)->getButtonText(), texts[i]);
        EXPECT_EQ (menu.getButton (i)->getBounds(), juce::Rectangle<int> (0, 50 * i, 135, 50));
    }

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
    click (PreviewMenuComponent::ndiButton);
    click (PreviewMenuComponent::windowedButton);
    ASSERT_NE (controller.getPreviewWindow(), nullptr);
    EXPECT_EQ (toggles(), juce::Array<bool> ({ true, false, true }));

    controller.getPreview()->getCloseButton().triggerClick();
    ASSERT_TRUE (ToolkitTest::pumpUntil ([this] { return controller.getPreviewWindow() == nullptr; }));

    EXPECT_EQ (toggles(), juce::Array<bool> ({ false, false, true }));
    EXPECT_NE (controller.getPreview(), nullptr) << "NDI keeps the embedded preview";
}

TEST_F (PreviewMenuTest, TogglesFollowSwitchesChangedElsewhere)
{
    controller.spout = true;
    controller.updatePreview();
    EXPECT_EQ (toggles(), juce::Array<bool> ({ false, true, false }));

    // Opening the panel re-reads the switches also without a broadcast.
    controller.ndi = true;
    menu.previewSettingsChanged();
    EXPECT_EQ (toggles(), juce::Array<bool> ({ false, true, true }));
}
