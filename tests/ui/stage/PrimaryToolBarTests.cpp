/*
 * Checks the stage toolbar and its zoom field. It covers how a zoom is shown as a percentage and
 * read back from typed text, where each control sits at the usual bar height, the document name
 * and the save mark, the tool toggles, and zoom round-trips through a real window. The fixture
 * registers the bar as a listener of a controller and gives it bounds so that layout runs without
 * a window. It also clears the global modifier keys before and after each test. Tests change the
 * controller and then look at the bar's children, pumping the message loop where clicks or the
 * autosave act later.
 */
#include "app/KorvController.h"
#include "tests/ui/toolkit/DrawnText.h"
#include "tests/ui/toolkit/ToolkitTestSupport.h"
#include "ui/stage/PrimaryToolBar.h"

#include <gtest/gtest.h>

using namespace ToolkitTest;

namespace
{
    // Types a text into the zoom field and presses Return.
    void typeZoom (ZoomValueComponent& value, const juce::String& text)
    {
        // Passing false to setText sends no text-change message. The commit that follows is what
        // the tests treat as pressing Return: it parses the text and reports it.
        value.getEditor().getEditor().setText (text, false);
        value.getEditor().commit();
    }

    // The bar registered with a controller, at the main window's usual height.
    class ToolBarTest : public ::testing::Test
    {
    protected:
        ToolBarTest()
        {
            // currentModifiers is static state shared by every test. A Ctrl left held by the
            // toggle test would otherwise invert the magnet in the tests that follow.
            juce::ModifierKeys::currentModifiers = {};
            // Without this registration the bar never hears documentReloaded, zoom or tool changes
            // from the controller.
            controller.addListener (&bar);
            // setBounds runs the layout, so the bounds checks below hold without showing the bar.
            bar.setBounds (0, 0, 1000, 50);
        }

        ~ToolBarTest() override
        {
            juce::ModifierKeys::currentModifiers = {};
        }

        KorvController controller { KorvController::StartupJobs::skip };
        PrimaryToolBar bar;
    };
}

TEST (ZoomValueComponent, ShowsTheZoomRoundedToAWholePercentage)
{
    struct Case { float zoom; const char* text; };
    // The zoom is rounded to the nearest whole percentage, not truncated. For example, 0.257 is
    // 25.7% and shows as 26, 0.254 is 25.4% and shows as 25, 0.0099 shows as 1, and 0.004 shows as
    // 0.
    const Case cases[] = { { 1.0f, "100%" }, { 0.257f, "26%" }, { 0.254f, "25%" }, { 12.5f, "1250%" },
                           { 0.29f, "29%" }, { 0.0099f, "1%" }, { 0.004f, "0%" } };

    for (auto& c : cases)
    {
        ZoomValueComponent value;
        value.setValue (c.zoom);
        EXPECT_EQ (value.getEditor().getEditor().getText(), c.text) << c.zoom;
    }

    // Every whole percentage the user can type reads back as typed, though
    // the zoom is kept as a float (0.29f lies just below 0.29).
    for (int percent = 1; percent <= 1000; ++percent)
        ASSERT_EQ (ZoomValueComponent::toText ((float) ZoomValueComponent::parse (juce::String (percent))),
                   juce::String (percent) + "%");
}

TEST (ZoomValueComponent, ReadsATypedPercentageAndIgnoresOneThatIsNotPositive)
{
    struct Case { const char* typed; float entered; };
    // Every % is dropped wherever it stands, so "1%50" reads as 150. The number is divided by 100,
    // so "5" gives 0.05. "0", "%" and "00%" give nothing positive.
    const Case cases[] = { { "150%", 1.5f }, { "150", 1.5f }, { "1%50", 1.5f }, { "5", 0.05f },
                           { "0", 0.0f }, { "%", 0.0f }, { "00%", 0.0f } };

    for (auto& c : cases)
    {
        ZoomValueComponent value;
        value.setValue (1.0f);
        juce::Array<float> entered;
        value.onZoomEntered = [&entered] (float zoom) { entered.add (zoom); };

        typeZoom (value, c.typed);

        if (c.entered > 0.0f)
        {
            ASSERT_EQ (entered.size(), 1) << c.typed;
            EXPECT_FLOAT_EQ (entered[0], c.entered) << c.typed;
        }
        else
        {
            EXPECT_TRUE (entered.isEmpty()) << c.typed;
            // After a refusal the field goes back to the zoom set before, which is 1.0 and shows
            // as 100%.
            EXPECT_EQ (value.getEditor().getEditor().getText(), "100%") << "the zoom in effect shows again";
        }
    }

    ZoomValueComponent value;
    // A field whose value was never set shows no text.
    EXPECT_EQ (value.getEditor().getEditor().getText(), "");
    // Unlike setText, insertTextAtCaret goes through the editor's input filter, so only the digits
    // and the % sign are kept.
    value.getEditor().getEditor().insertTextAtCaret ("12a5%x");
    EXPECT_EQ (value.getEditor().getEditor().getText(), "125%") << "only digits and % can be typed";
}

TEST (ZoomValueComponent, TheSearchIconSitsAtTheRightEndOfThePill)
{
    ZoomValueComponent value;
    value.setSize (80, 30);
    // At 80 wide, the editor takes 60 and the icon the next 10, leaving 10 free at the right.
    EXPECT_EQ (value.getEditor().getBounds(), juce::Rectangle<int> (0, 0, 60, 30));
    EXPECT_EQ (value.getSearchIcon().getBounds(), juce::Rectangle<int> (60, -1, 10, 30));
    EXPECT_FALSE (value.getSearchIcon().isEnabled());

    value.setSize (15, 30);
    // At 15 wide, the editor collapses to nothing first, while the icon still gets 5.
    EXPECT_EQ (value.getEditor().getBounds(), juce::Rectangle<int> (0, 0, 0, 30));
    EXPECT_EQ (value.getSearchIcon().getBounds(), juce::Rectangle<int> (0, -1, 5, 30));
}

TEST (PrimaryToolBar, DocumentNamesLoseOnlyTheirLastExtension)
{
    struct Case { juce::String path; const char* name; };
    // Only the text after the last dot of the file name is dropped. A dot in a directory name is
    // ignored, a name that is only ".korv" is kept whole, and an empty path gives an empty name.
    const Case cases[] = {
        { "/shows/Main.Stage.korv", "Main.Stage" },
        { "/shows/Plan", "Plan" },
        { "/shows/.korv", ".korv" },
        { "/shows.old/Plan", "Plan" },
        { "", "" },
    };

    for (auto& c : cases)
        EXPECT_EQ (PrimaryToolBar::documentNameFor (c.path), c.name) << c.path;
}

TEST_F (ToolBarTest, LaysOutItsControlsAtTheUsualHeight)
{
    // Worked positions: the zoom control ends at 235, and the first separator follows 20 later at
    // 255. The hand button starts 12 past the separator's end (256), at 268, and the magnet
    // follows directly at 308. The second separator sits at 360, and the label starts at 373. The
    // info button keeps a 5 margin from the right edge: 1000 - 5 - 40 = 955.
    EXPECT_EQ (bar.getZoomControl().getBounds(), juce::Rectangle<int> (125, 5, 110, 40));
    EXPECT_EQ (bar.getFirstSeperator().getBounds(), juce::Rectangle<int> (255, 10, 1, 30));
    EXPECT_EQ (bar.getHandButton().getBounds(), juce::Rectangle<int> (268, 15, 40, 20));
    EXPECT_EQ (bar.getMagnetButton().getBounds(), juce::Rectangle<int> (308, 15, 40, 20));
    EXPECT_EQ (bar.getSecondSeperator().getBounds(), juce::Rectangle<int> (360, 10, 1, 30));
    EXPECT_EQ (bar.getNameLabel().getX(), 373);
    EXPECT_EQ (bar.getNameLabel().getY(), -2);
    EXPECT_EQ (bar.getNameLabel().getHeight(), 52);
    EXPECT_EQ (bar.getInfoButton().getBounds(), juce::Rectangle<int> (955, 10, 40, 30));

    auto& zoom = bar.getZoomControl();
    EXPECT_EQ (zoom.getZoomValue().getBounds(), juce::Rectangle<int> (0, 5, 80, 30));
    EXPECT_EQ (zoom.getExpandButton().getBounds(), juce::Rectangle<int> (90, 0, 20, 40));
    EXPECT_EQ (zoom.controller, &controller) << "registered by the layout";

    // Narrower than the fixed widths: the right end gets what is left.
    bar.setSize (400, 50);
    // At 400 wide, the info button starts where the label does and only gets 400 - 5 - 373 = 22.
    // At 358 wide, the second separator and the info button shrink to zero width, and the info
    // button is pinned at 358 - 5.
    EXPECT_EQ (bar.getInfoButton().getBounds(), juce::Rectangle<int> (373, 10, 22, 30));
    bar.setSize (358, 50);
    EXPECT_EQ (bar.getSecondSeperator().getWidth(), 0);
    EXPECT_EQ (bar.getInfoButton().getWidth(), 0);
    EXPECT_EQ (bar.getInfoButton().getX(), 353);
}

TEST_F (ToolBarTest, ShowsTheLastUsedDocumentsNameAndTheSaveMarkBesideIt)
{
    auto show = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Main.Stage.korv");
    show.create();
    controller.setLastUsedFile (show.getFullPathName());
    // The bar reads the name when documentReloaded reaches it, so each change of file is followed
    // by this broadcast.
    controller.broadcast ([] (KorvController::Listener& l) { l.documentReloaded(); });

    auto& label = bar.getNameLabel();
    EXPECT_EQ (label.getText(), "Main.Stage");
    EXPECT_TRUE (drawsWhole (label, "Main.Stage"));
    EXPECT_EQ (label.getX(), 373);
    // The save mark starts right at the label's right edge, 16 down, 30 by 20.
    EXPECT_EQ (bar.getSaveButton().getBounds(), juce::Rectangle<int> (label.getRight(), 16, 30, 20));

    controller.setLastUsedFile ({});
    controller.broadcast ([] (KorvController::Listener& l) { l.documentReloaded(); });
    EXPECT_EQ (label.getText(), "");
    // With no name the label collapses, so the save mark moves to the label's x.
    EXPECT_EQ (label.getWidth(), 0);
    EXPECT_EQ (bar.getSaveButton().getX(), label.getX());
}

TEST_F (ToolBarTest, TheDocumentsNameReadsWholeInTheBoldFontOfHalfTheLabelsHeight)
{
    // The label is as wide as the name in the font it is drawn in, so the
    // name never has to be set smaller or cut.
    auto& label = bar.getNameLabel();
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    // The names range from one narrow letter to a long title, and the label must fit each one
    // exactly.
    for (auto* name : { "c", "b", "W", "Main Stage", "Festival Main Stage 2027 Final" })
    {
        auto show = home.getChildFile (juce::String (name) + ".korv");
        show.create();
        controller.setLastUsedFile (show.getFullPathName());
        controller.broadcast ([] (KorvController::Listener& l) { l.documentReloaded(); });

        ASSERT_EQ (label.getText(), name);
        EXPECT_TRUE (drawsWhole (label, name)) << name;
        // 26 is half of the label's height of 52.
        EXPECT_FLOAT_EQ (drawnFontHeight (label), 26.0f) << name;
        EXPECT_EQ (bar.getSaveButton().getX(), label.getRight()) << name;
    }

    // Laid out again, at another height: still whole, in the font of the new height.
    bar.setSize (1000, 40);
    EXPECT_TRUE (drawsWhole (label, "Festival Main Stage 2027 Final"));
    EXPECT_FLOAT_EQ (drawnFontHeight (label), (float) label.getHeight() * 0.5f);
}

TEST_F (ToolBarTest, TheSaveMarkShowsWhileChangesAreUnsaved)
{
    // A newly made controller has no unsaved changes.
    EXPECT_FALSE (bar.getSaveButton().isVisible());

    controller.markChanged();
    EXPECT_TRUE (bar.getSaveButton().isVisible());

    // The autosave reports success a second later.
    EXPECT_TRUE (pumpUntil ([this] { return ! bar.getSaveButton().isVisible(); }));
    EXPECT_TRUE (controller.saved);
}

TEST_F (ToolBarTest, TogglesSetTheToolFlagsAndMirrorThemExceptTheInspector)
{
    bar.getMagnetButton().triggerClick();
    bar.getHandButton().triggerClick();
    bar.getInfoButton().triggerClick();
    // The clicks are acted on in a later turn of the message loop, so it is pumped before the
    // flags are read.
    pump (20);

    EXPECT_FALSE (controller.snapping);
    EXPECT_TRUE (controller.panMode);
    EXPECT_FALSE (controller.inspectorVisible);

    controller.setPanMode (false);
    controller.setSnapping (true);
    controller.setInspectorVisible (true);
    EXPECT_FALSE (bar.getHandButton().getToggleState());
    EXPECT_TRUE (bar.getMagnetButton().getToggleState());
    EXPECT_FALSE (bar.getInfoButton().getToggleState()) << "the info toggle follows only its own clicks";

    // Ctrl inverts the magnet while it is held.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
    // The bar reads the held modifiers when the tools change. Snapping is on, so with Ctrl held
    // the magnet shows off.
    controller.fireToolsChanged();
    EXPECT_FALSE (bar.getMagnetButton().getToggleState());
}

TEST_F (ToolBarTest, TheZoomFieldFollowsTheStageZoomAndSetsATypedOneWithinItsRange)
{
    auto& value = bar.getZoomControl().getZoomValue();

    controller.setZoom (0.5f);
    EXPECT_EQ (value.getEditor().getEditor().getText(), "50%");

    typeZoom (value, "150");
    EXPECT_FLOAT_EQ (controller.getZoom(), 1.5f);
    EXPECT_EQ (value.getEditor().getEditor().getText(), "150%");

    // 2000% is clamped to the top of the range, a zoom just under 10, which shows as 1000%.
    typeZoom (value, "2000%");
    EXPECT_LT (controller.getZoom(), 10.0f);
    EXPECT_GT (controller.getZoom(), 9.99f);
    EXPECT_EQ (value.getEditor().getEditor().getText(), "1000%");

    typeZoom (value, "00001%");
    // 1% is 0.01, yet the stored zoom ends up above that.
    EXPECT_GT (controller.getZoom(), 0.01f);

    struct FitListener : KorvController::Listener
    {
        void zoomToFitRequested() override  { ++requests; }
        int requests = 0;
    } fit;

    controller.addListener (&fit);
    // Each click on the expand button asks the listeners once for a zoom to fit.
    bar.getZoomControl().getExpandButton().triggerClick();
    pump (20);
    EXPECT_EQ (fit.requests, 1);
}

TEST_F (ToolBarTest, ATypedZoomReadsBackAsTypedAndARefusedOneShowsTheZoomInEffect)
{
    // Mouse clicks, keyboard focus and the Return and Escape handling need a real, active window.
    Window window ({ 0, 0, 1000, 50 });
    window.addAndMakeVisible (bar);
    window.activate();
    Mouse mouse;
    Keyboard keyboard (window);
    auto& field = bar.getZoomControl().getZoomValue().getEditor();
    controller.setZoom (1.0f);

    auto typeInto = [&] (const juce::String& text, bool escape)
    {
        mouse.click (field.getEditor());
        keyboard.type (text);

        if (escape)
            keyboard.pressEscape();
        else
            keyboard.pressReturn();

        // The text field acts on Return and Escape in a later turn of the
        // message loop, and gives the focus away once it has.
        EXPECT_TRUE (pumpUntil ([&field] { return ! field.hasKeyboardFocus (true); })) << text;
        return field.getEditor().getText();
    };

    for (auto* typed : { "29", "58%", "113" })
    {
        // The sign comes back whether or not it was typed: "29" reads back as "29%", and the zoom
        // becomes parse's value, 0.29.
        EXPECT_EQ (typeInto (typed, false), juce::String (typed).trimCharactersAtEnd ("%") + "%");
        EXPECT_FLOAT_EQ (controller.getZoom(), (float) ZoomValueComponent::parse (typed)) << typed;
    }

    // Refused: 0 is no zoom, and letters cannot be typed at all.
    EXPECT_EQ (typeInto ("0", false), "113%");
    // The letters are filtered out, leaving "0%", which is refused like "0".
    EXPECT_EQ (typeInto ("abc0%", false), "113%");
    EXPECT_FLOAT_EQ (controller.getZoom(), 1.13f);
    // Escape drops the typed "5" and shows the zoom in effect.
    EXPECT_EQ (typeInto ("5", true), "113%") << "Escape shows the zoom in effect, not the refused text";

    // Typed as it is already: the sign comes back.
    EXPECT_EQ (typeInto ("113", false), "113%");
}
