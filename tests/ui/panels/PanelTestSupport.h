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

    // How often the controller tells that listener each broadcast: 1 for a
    // registered one, 0 for one that is not.
    inline int timesRegistered (KorvController& controller, const KorvController::Listener* listener)
    {
        int times = 0;
        controller.broadcast ([&] (KorvController::Listener& l) { times += &l == listener ? 1 : 0; });
        return times;
    }

    inline FocalSlice* addFocalTo (Look& look, const juce::String& name)
    {
        auto* focal = look.addFocal (FocalSlice::fromLookSize (1920, 1080, { 46000.0f, 46000.0f, 400.0f, 300.0f }, 0.0f));
        focal->setName (name);
        return focal;
    }

    // The first focal of that name in any Look, or nullptr.
    inline FocalSlice* focalNamed (const KorvController& controller, const juce::String& name)
    {
        for (auto* look : controller.getLooks())
            for (auto* focal : look->getFocals())
                if (focal->getName() == name)
                    return focal;

        return nullptr;
    }

    inline bool holdsFocal (KorvController& controller, const FocalSlice* focal)
    {
        for (auto* look : controller.getLooks())
            if (look->getFocals().contains (focal))
                return true;

        return false;
    }

    // A plain picture file of that size, in a folder of its own under the test's home.
    inline juce::File writePicture (const juce::String& name, int width = 40, int height = 20)
    {
        auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("pictures").getChildFile (name);
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        juce::Image picture (juce::Image::RGB, width, height, true);
        picture.clear (picture.getBounds(), juce::Colours::orange);
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (picture, out);
        return file;
    }

    inline juce::String lastUndoStep()
    {
        return FileLess::getUndoManager().getUndoDescription();
    }

    // Closes any message a test left open.
    struct PanelTestBase : ::testing::Test
    {
        void SetUp() override       { X11ErrorTolerance::install(); }
        void TearDown() override    { DialogManager::getInstance()->close(); pump (20); }
    };
}
