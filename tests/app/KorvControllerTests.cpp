/*
 * Tests for KorvController's listener registration, broadcast order, dirty-state reporting, tool
 * flags, preview switches, looks and presets, and the plugin installation check. RecordingListener
 * writes "name:event" entries into one shared log, so a single string comparison can check the
 * order of calls across several listeners. Each controller is built with StartupJobs::skip. The
 * plugin tests clear the user documents folder before and after each test.
 */
#include <gtest/gtest.h>

#include "app/KorvController.h"
#include "app/ProgramFolder.h"
#include "platform/SystemFolders.h"
#include "tests/support/MessageLoop.h"

namespace
{
    // All instances write to the same log by reference, so the log must outlive every listener; in
    // the fixture it is declared before a, b and c, which makes it be built first and destroyed
    // last.
    struct RecordingListener : KorvController::Listener
    {
        RecordingListener (juce::String n, juce::StringArray& sharedLog) : name (std::move (n)), log (sharedLog) {}

        void selectionChanged() override                  { log.add (name + ":selection"); }
        void currentLookChanged() override                { log.add (name + ":look"); }
        // A trailing "+" marks a notice sent with refresh set, so the expected strings can tell
        // refreshing focal updates apart.
        void focalsChanged (Look*, bool refresh) override { log.add (name + ":focals" + (refresh ? "+" : "")); }
        // onModelChanged lets a test run code from inside a broadcast that is still in progress.
        void modelChanged() override                      { log.add (name + ":model"); if (onModelChanged) onModelChanged(); }
        void toolsChanged() override                      { log.add (name + ":tools"); }
        void dirtyStateChanged (bool saved) override      { log.add (name + ":dirty=" + (saved ? "1" : "0")); }

        juce::String name;
        juce::StringArray& log;
        std::function<void()> onModelChanged;
    };

    class KorvControllerTest : public ::testing::Test
    {
    protected:
        // The controller is declared before the listeners, so they are destroyed first and leave
        // it while it still exists.
        KorvController controller { KorvController::StartupJobs::skip };
        juce::StringArray log;
        RecordingListener a { "A", log }, b { "B", log }, c { "C", log };
    };
}

// Adding a listener twice or adding null is expected to change nothing. The one real entry gets a
// single modelChanged when it is added, and its inherited controller pointer is set.
TEST_F (KorvControllerTest, AddingAListenerTwiceKeepsOneEntryAndSendsModelChangedOnce)
{
    controller.addListener (&a);
    controller.addListener (&a);
    controller.addListener (nullptr);

    EXPECT_EQ (controller.getNumListeners(), 1);
    EXPECT_EQ (log, juce::StringArray ("A:model"));
    EXPECT_EQ (a.controller, &controller);
}

// Tools and selection notices go out in the order listeners were added, while focal notices go out
// in reverse and carry refresh.
TEST_F (KorvControllerTest, BroadcastsFollowTheOrderOfAdditionExceptResolutionChanges)
{
    for (auto* l : { &a, &b, &c })
        controller.addListener (l);
    log.clear();

    controller.toolsCallback();
    controller.notifySelectionChanged();
    controller.lookResolutionChanged();

    // The resolution change also commits, which reports the dirty state in order.
    EXPECT_EQ (log.joinIntoString (" "),
               "A:tools B:tools C:tools "
               "A:selection B:selection C:selection "
               "C:focals+ B:focals+ A:focals+ "
               "A:dirty=0 B:dirty=0 C:dirty=0");
}

// C is added from inside A's modelChanged. C gets its own welcome right away, and the broadcast
// that is running still reaches only B after A.
TEST_F (KorvControllerTest, AListenerAddedDuringABroadcastIsNotCalledByIt)
{
    controller.addListener (&a);
    controller.addListener (&b);
    log.clear();

    a.onModelChanged = [this] { controller.addListener (&c); };
    controller.looksChangedCallback();

    // C gets its own welcome modelChanged, but not the broadcast in progress.
    EXPECT_EQ (log.joinIntoString (" "), "A:model C:model B:model");
}

TEST_F (KorvControllerTest, ChangesReportTheDirtyStateToListeners)
{
    controller.addListener (&a);
    log.clear();

    // markChanged reports unsaved at once, and the autosave reports saved later.
    controller.markChanged();
    EXPECT_EQ (log, juce::StringArray ("A:dirty=0"));
    EXPECT_FALSE (controller.saved);

    // The autosave a second later reports the document saved.
    ASSERT_TRUE (MessageLoop::pumpUntil ([this] { return log.size() >= 2; }));
    EXPECT_EQ (log.joinIntoString (" "), "A:dirty=0 A:dirty=1");
    EXPECT_TRUE (controller.saved);
}

TEST_F (KorvControllerTest, ToolFlagsFollowModifiersAndNotifyOnlyOnRealChanges)
{
    controller.addListener (&a);
    log.clear();

    // The static modifier state is set directly, and it is reset below so that later tests do not
    // run with ctrl held.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
    EXPECT_FALSE (controller.isSnapping());
    // With ctrl held, isSnapping is already false, so this call is expected to neither notify nor
    // change the stored flag: snapping comes back once ctrl is released.
    controller.setSnapping (false);
    EXPECT_TRUE (log.isEmpty());

    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    EXPECT_TRUE (controller.isSnapping());

    // Pan mode is already off, so only the inspector change counts as a real change.
    controller.setPanMode (false);
    EXPECT_TRUE (log.isEmpty());
    controller.setInspectorVisible (true);
    EXPECT_EQ (log, juce::StringArray ("A:tools"));
}

TEST_F (KorvControllerTest, PreviewSwitchesReadByIndex)
{
    // The switch named ndiSwitch reads back at index 2. Index 7 is ignored when set and reads as
    // false.
    controller.setSwitch (PreviewController::ndiSwitch, true);
    EXPECT_TRUE (controller.getSwitch (2));
    EXPECT_FALSE (controller.getSwitch (0));
    EXPECT_FALSE (controller.getSwitch (7));
    controller.setSwitch (7, true);
    EXPECT_FALSE (controller.getSwitch (7));
}

TEST_F (KorvControllerTest, TheLooksPartFoldsThroughTheControllersOwnItemStates)
{
    juce::ValueTree looks ("looks");
    Look only;
    looks.appendChild (only.toValueTree(), nullptr);
    controller.restoreLooks (looks);

    // Adding to a single restored look should fold the existing one and make the new one current.
    controller.addLook();

    ASSERT_EQ (controller.getNumLooks(), 2);
    EXPECT_TRUE (controller.isFolded (only.getUid()));
    EXPECT_EQ (controller.getCurrentLook(), controller.getLook (1));

    // The input presets answer from the controller's own "inputs" folder.
    controller.getInputsFolder().getChildFile ("Wall ROI.xml")
        .replaceWithText ("<input resolution=\"1920, 1080\"><slice name=\"S\" uid=\"7\"/></input>");
    // Presets are reloaded after the file is written, so the look can find "Wall ROI" by name
    // without its extension.
    controller.reloadPresets();
    controller.findLook (only.getUid())->setRoiFile ("Wall ROI");

    // The focal's input slice uses uid 7, which matches the slice in the preset. So it fits look
    // 0, which has that ROI file, but not the new look 1.
    FocalSlice onSeven;
    ArenaSliceRecord record;
    record.uniqueId = 7;
    record.inputRect.addRectangle (0.0f, 0.0f, 10.0f, 10.0f);
    onSeven.setInputSlice (ArenaSlice (record).toValueTree());

    EXPECT_TRUE (controller.focalFitsLook (onSeven, *controller.getLook (0)));
    EXPECT_FALSE (controller.focalFitsLook (onSeven, *controller.getLook (1)));
    // The preset is deleted so other tests do not load it.
    controller.getInputsFolder().getChildFile ("Wall ROI.xml").deleteFile();
}

namespace
{
    juce::File pluginFolder()
    {
        return platform::getUserDocumentsFolder().getChildFile ("Resolume Arena/Extra Effects/Korvantis");
    }

    // create() makes the missing folders first, so replaceWithText can write the file.
    void setPluginsVersionInPreferences (const juce::String& version)
    {
        auto file = getDocumentsFolder().getChildFile ("preferences/preferences.xml");
        file.create();
        file.replaceWithText ("<preferences><app version=\"1.5.3\"/><plugins version=\"" + version + "\"/></preferences>");
    }

    class PluginCheckTest : public ::testing::Test
    {
    protected:
        void SetUp() override    { platform::getUserDocumentsFolder().deleteRecursively(); }
        void TearDown() override { platform::getUserDocumentsFolder().deleteRecursively(); }
        // checkPlugins is given a callback that always returns false.
        bool check (KorvController& c)   { return c.checkPlugins ([] { return false; }); }
    };
}

// The plugin folder's parent does not exist here, so nothing is installed and preferences still
// report the plugins as outdated.
TEST_F (PluginCheckTest, WithoutArenaNothingIsInstalledAndTheVersionStaysUnrecorded)
{
    KorvController controller { KorvController::StartupJobs::skip };
    EXPECT_FALSE (check (controller));
    EXPECT_TRUE (PreferencesHandler().arePluginsOutdated());
}

// This covers both a missing version entry and an older one. Each pass clears the plugin folder
// and creates only its parent, which is what separates this case from the one above.
TEST_F (PluginCheckTest, OutdatedOrMissingVersionInstallsBothPluginsAndRecordsIt)
{
    for (auto version : { juce::String(), juce::String ("1.5.2") })
    {
        pluginFolder().deleteRecursively();
        pluginFolder().getParentDirectory().createDirectory();
        if (version.isNotEmpty())
            setPluginsVersionInPreferences (version);

        KorvController controller { KorvController::StartupJobs::skip };
        // Streaming the version labels which pass failed.
        EXPECT_TRUE (check (controller)) << version;
        EXPECT_TRUE (pluginFolder().getChildFile ("FFGLKorvantis.dll").existsAsFile());
        EXPECT_TRUE (pluginFolder().getChildFile ("FFGLKorvantisTestCard.dll").existsAsFile());
        EXPECT_FALSE (PreferencesHandler().arePluginsOutdated());
    }
}

TEST_F (PluginCheckTest, CurrentVersionWithFilesPresentInstallsNothingButRecordsAgain)
{
    pluginFolder().createDirectory();
    for (auto name : { "FFGLKorvantis.dll", "FFGLKorvantisTestCard.dll" })
        pluginFolder().getChildFile (name).replaceWithText ("installed earlier");
    setPluginsVersionInPreferences ("1.5.3");

    KorvController controller { KorvController::StartupJobs::skip };
    auto preferences = getDocumentsFolder().getChildFile ("preferences/preferences.xml");
    // The modification time is pushed back to 2001, so the year check below proves the preferences
    // file was written again. The file content check proves the existing plugin files were left
    // alone.
    preferences.setLastModificationTime (juce::Time (2001, 0, 1, 0, 0));

    EXPECT_TRUE (check (controller));
    EXPECT_EQ (pluginFolder().getChildFile ("FFGLKorvantis.dll").loadFileAsString(), "installed earlier");
    EXPECT_GT (preferences.getLastModificationTime().getYear(), 2001);
}

// No fixture is used, so the controller can live in an inner scope and be destroyed before the
// outliving listener.
TEST (KorvControllerListeners, ADestroyedListenerLeavesAndAListenerOutlivingTheControllerForgetsIt)
{
    juce::StringArray log;
    RecordingListener outliving ("O", log);
    {
        KorvController controller (KorvController::StartupJobs::skip);
        controller.addListener (&outliving);
        {
            RecordingListener shortLived ("S", log);
            controller.addListener (&shortLived);
            EXPECT_EQ (controller.getNumListeners(), 2);
        }

        // Destroying shortLived should remove it, and the tools broadcast that follows should
        // reach only O.
        EXPECT_EQ (controller.getNumListeners(), 1);
        log.clear();
        controller.toolsCallback();
        EXPECT_EQ (log, juce::StringArray ("O:tools"));

        RecordingListener removed ("R", log);
        controller.addListener (&removed);
        controller.removeListener (&removed);
        // removeListener is expected to clear the listener's controller pointer.
        EXPECT_EQ (removed.controller, nullptr);
    }

    // Destroying the controller is expected to clear the pointer of any listener that is still
    // registered.
    EXPECT_EQ (outliving.controller, nullptr);
}
