#pragma once

#include "tests/support/ControllerTestSupport.h"
#include "tests/ui/panels/PanelTestSupport.h"
#include "tests/ui/stage/StageTestSupport.h"
#include "ui/panels/InspectorComponent.h"
#include "ui/stage/TransformerManager.h"

namespace InspectorTest
{
    using namespace PanelTest;
    using ControllerTest::countUndoSteps;

    constexpr juce::int64 sliceA = 1, sliceB = 2, sliceC = 3;

    // Canvas units of a focal outline whose top-left is the stage centre.
    constexpr float centre = 46340.0f;

    inline juce::Path rectanglePath (juce::Rectangle<float> r)
    {
        juce::Path path;
        path.addRectangle (r);
        return path;
    }

    // A window with the stage canvas in its viewport and the inspector at the
    // right, on a controller with a 1920 x 1080 stage of one screen with the
    // slices A, B and C and one empty Look. The canvas is registered before
    // the inspector, as the main window does it.
    class InspectorTestBase : public PanelTestBase
    {
    protected:
        InspectorTestBase()
        {
            juce::ModifierKeys::currentModifiers = {};

            ControllerTest::startWithOneEmptyLook (controller);
            controller.setStageSize (1920, 1080);

            using namespace StageTest;
            controller.setScreens ({ screenRecord (100, "Wall", { sliceRecord (sliceA, "A", { 0, 0, 960, 540 }),
                                                                  sliceRecord (sliceB, "B", { 1100, 100, 200, 100 }),
                                                                  sliceRecord (sliceC, "C", { 1000, 700, 800, 300 }) }) });

            zoomport.setBounds (0, 0, 800, 800);
            window.addAndMakeVisible (zoomport);
            canvas = new StageComponent();
            zoomport.setContent (canvas);
            window.addAndMakeVisible (inspector);
            inspector.setBounds (850, 0, 350, 800);

            controller.addListener (canvas);
            controller.addListener (&inspector);
            controller.broadcast ([] (KorvController::Listener& l) { l.modelChanged(); });
            window.activate();
        }

        ~InspectorTestBase() override
        {
            juce::ModifierKeys::currentModifiers = {};
            controller.removeListener (canvas);
            controller.removeListener (&inspector);
        }

        // A focal whose outline runs from (0, 0) to the size given, placed by
        // a translation to (x, y) in canvas units, in the current Look.
        FocalSlice* addPlacedFocal (float x, float y, float width = 200.0f, float height = 100.0f)
        {
            auto focal = std::make_unique<FocalSlice>();
            focal->setShape (rectanglePath ({ 0.0f, 0.0f, width, height }));
            focal->setTransform ({ juce::AffineTransform::translation (x, y), 0.0f });
            auto* added = controller.getCurrentLook()->addFocal (std::move (focal));
            controller.broadcast ([] (KorvController::Listener& l) { l.modelChanged(); });
            return added;
        }

        void select (Ids ids)
        {
            controller.setSelection (ids, true, true);
        }

        TransformerManager& manager()     { return canvas->getTransformerManager(); }

        juce::Rectangle<float> frameBounds()
        {
            return manager().getTransformedOutline().getBounds();
        }

        void type (NumberComponent& field, const juce::String& text)
        {
            juce::Component::unfocusAllComponents();
            field.editor->grabKeyboardFocus();
            keyboard.type (text);
            keyboard.pressReturn();
        }

        void typePoint (PointComponent& point, const juce::String& x, const juce::String& y)
        {
            type (point.getXComponent(), x);
            type (point.getYComponent(), y);
        }

        // What the user picks in an option row's list.
        static void choose (LabeledComboBox& row, int index)
        {
            row.getComboBox().setSelectedItemIndex (index, juce::sendNotificationSync);
        }

        // Makes an input preset from the given Arena fixture, saved under the
        // file name given, and reloads the presets. Returns the preset's name.
        juce::String makePreset (const juce::String& fixture, const juce::String& setupFileName)
        {
            auto setup = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                             .getChildFile ("setups").getChildFile (setupFileName);
            setup.getParentDirectory().createDirectory();
            juce::File (KORV_TEST_FIXTURES_DIR).getChildFile ("arena").getChildFile (fixture).copyFileTo (setup);
            EXPECT_TRUE (controller.savePreset (setup).wasOk());
            controller.reloadPresets();
            return setup.getFileNameWithoutExtension() + " ROI";
        }

        KorvController controller { KorvController::StartupJobs::skip };
        ToolkitTest::Window window { { 0, 0, 1200, 800 } };
        ZoomportComponent zoomport;
        StageComponent* canvas = nullptr;
        InspectorComponent inspector;
        ToolkitTest::Keyboard keyboard { window };
        ToolkitTest::Mouse mouse;
    };
}
