#pragma once

#include "app/KorvController.h"
#include "app/FocalSlice.h"
#include "tests/ui/toolkit/ToolkitTestSupport.h"
#include "ui/toolkit/DialogManager.h"

#include <gtest/gtest.h>

namespace PanelTest
{
    using ToolkitTest::pump;

    // Spelled out: a braced single id would pick the controller's one-id overloads.
    using Ids = juce::Array<juce::int64>;

    // Writes an Arena setup into this test process's private Documents folder,
    // where the controller looks for it.
    inline juce::File writeArenaSetup (const juce::String& fixtureName)
    {
        auto setup = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                         .getChildFile ("Documents/Resolume Arena/Preferences/AdvancedOutput.xml");
        setup.getParentDirectory().createDirectory();
        setup.replaceWithText (juce::File (KORV_TEST_FIXTURES_DIR).getChildFile ("arena").getChildFile (fixtureName)
                                   .loadFileAsString());
        return setup;
    }

    inline void removeArenaSetup()
    {
        juce::File::getSpecialLocation (juce::File::userHomeDirectory)
            .getChildFile ("Documents/Resolume Arena").deleteRecursively();
    }

    // Records the callbacks that say the interface must refresh.
    struct RecordingListener : KorvController::Listener
    {
        void selectionChanged() override            { log.add ("selection"); }
        void modelChanged() override                { log.add ("model"); }
        void documentReloaded() override            { log.add ("reloaded"); }
        void dirtyStateChanged (bool saved) override { log.add (saved ? "saved" : "dirty"); }
        void zoomChanged() override                 { log.add ("zoom"); }
        void toolsChanged() override                { log.add ("tools"); }

        juce::StringArray log;
    };

    inline FocalSlice* addFocalTo (Look& look, const juce::String& name)
    {
        auto* focal = look.addFocal (FocalSlice::fromLookSize (1920, 1080, { 46000.0f, 46000.0f, 400.0f, 300.0f }, 0.0f));
        focal->setName (name);
        return focal;
    }

    inline bool holdsFocal (KorvController& controller, const FocalSlice* focal)
    {
        for (auto* look : controller.getLooks())
            if (look->getFocals().contains (focal))
                return true;

        return false;
    }

    // Closes any message a test left open.
    struct PanelTestBase : ::testing::Test
    {
        void SetUp() override       { X11ErrorTolerance::install(); }
        void TearDown() override    { DialogManager::getInstance()->close(); pump (20); }
    };
}
