#pragma once

#include "tests/support/ControllerTestSupport.h"
#include "tests/ui/stage/StageTestSupport.h"

#include <gtest/gtest.h>

// The stage canvas in a 1200 x 800 window on a real controller with one empty
// Look and a 1920 x 1080 stage. A test adds its screens in SetUp, then shows
// the window wired to the controller as the main window wires it.
class WiredStageFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::ModifierKeys::currentModifiers = {};
        ControllerTest::startWithOneEmptyLook (controller);
        controller.setStageSize (1920, 1080);
    }

    void TearDown() override
    {
        juce::ModifierKeys::currentModifiers = {};
        controller.removeListener (window.canvas);
        controller.removeListener (&main);
    }

    // Shows the window, registers the canvas and the main window's stand-in,
    // and zooms to fit. Without the magnet a drag moves by exactly what the
    // mouse moved.
    void showWired()
    {
        window.show();
        controller.addListener (&main);
        main.wire();
        controller.addListener (window.canvas);
        controller.snapping = false;
        controller.fireToolsChanged();
        window.zoomToFit();
    }

    KorvController controller { KorvController::StartupJobs::skip };
    StageTest::StageWindow window { { 0, 0, 1200, 800 } };
    StageTest::MainStandIn main { window.zoomport };
};
