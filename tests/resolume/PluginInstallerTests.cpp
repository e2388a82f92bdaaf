/*
 * Tests PluginInstaller against three fakes: a UI that records dialogs and follows the dialog
 * manager's replace-or-drop rules, a recycle bin that moves files into its own folder and can be
 * told to fail, and a process table with one fake Arena process. The fixture builds an installer
 * on Documents/Resolume Arena with these fakes. It swaps the installer's pause for a recorder that
 * calls onPause with the 1-based pass number, and its stop check for a flag. Inside onPause a test
 * can press a button, kill Arena or raise stop while the installer waits. Other tests feed
 * hand-made zips through setArchive to check what the unpack refuses.
 */
#include "resolume/PluginInstaller.h"

#include "BinaryData.h"
#include "platform/SystemFolders.h"
#include "platform/XdgRecycleBin.h"
#include "support/OtherFileSystemFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace
{
    // Records dialogs and follows the dialog manager's rules: a request with
    // the message already open is dropped; a different one replaces the open
    // dialog, whose callback then gets -1.
    struct RecordingUi : PluginInstallerUi
    {
        // One dialog request as it arrived; the copy kept in shown carries a copy of the callback,
        // but only the one in open is ever called.
        struct Dialog
        {
            juce::String title, message;
            juce::StringArray buttons;
            std::function<void (int)> callback;
        };

        // Counts every request, dropped ones included, so a test can tell that the installer
        // repeated a prompt even though only one dialog was shown.
        void showMessageAsync (const juce::String& title, const juce::String& message,
                               const juce::StringArray& buttons, std::function<void (int)> callback) override
        {
            ++requests;

            // Only the message is compared: a repeat with another title or other buttons is
            // dropped as well.
            if (open && open->message == message)
                return;

            // The dialog being replaced hears -1 before the new one takes its place, as a
            // dismissed dialog would.
            endOpenDialog (-1);
            open = Dialog { title, message, buttons, std::move (callback) };
            shown.push_back (*open);
        }

        // Every close request is recorded, even one that matches nothing, so a test can see which
        // message the installer asked to close.
        void closeMessageAsync (const juce::String& message) override
        {
            closeRequests.add (message);

            // A close for another message leaves the open dialog as it is, which is how the
            // stop-flag test tells the installer's close from a blanket one.
            if (open && open->message == message)
                endOpenDialog (-1);
        }

        // Only counted; nothing here ends a test or a wait.
        void requestQuit() override  { ++quitRequests; }

        // The user presses a button of the open dialog.
        void choose (int index)
        {
            // A failed assertion returns from choose alone, not from the test that called it, but
            // the failure is still recorded.
            ASSERT_TRUE (open.has_value());
            endOpenDialog (index);
        }

        // Ends the open dialog with the given button index, or -1 when it was dismissed; with
        // nothing open it does nothing.
        void endOpenDialog (int result)
        {
            if (! open)
                return;

            // The callback is taken and open cleared before the call, so a callback that opens a
            // new dialog is not wiped out, and one that ends the dialog again finds nothing open.
            auto callback = std::move (open->callback);
            open.reset();

            if (callback)
                callback (result);
        }

        std::vector<Dialog> shown;
        std::optional<Dialog> open;
        juce::StringArray closeRequests;
        int requests = 0;
        int quitRequests = 0;
    };

    // Moves files into its own folder; can be told to fail a number of times
    // (a file held open by Arena) or until further notice.
    struct FakeRecycleBin : platform::RecycleBin
    {
        explicit FakeRecycleBin (const juce::File& folderToUse) : folder (folderToUse) {}

        // Every attempt is logged by path, in order, before success or failure is decided.
        bool moveToRecycleBin (const juce::File& file) override
        {
            attempts.add (file.getFullPathName());
            ++attemptsMade;

            // failing holds until a test clears it; failuresLeft fails that many attempts and then
            // lets moves through, e.g. 2 fails the first and second attempts and the third moves
            // the file.
            if (failing || failuresLeft > 0)
            {
                --failuresLeft;
                return false;
            }

            // The bin folder is made on the first successful move, so a test that never trashes
            // anything leaves none behind.
            folder.createDirectory();
            // A file name already in the bin gets a numbered variant, so a second file of the same
            // name does not collide; the first keeps its own name, which tests read back by that
            // name.
            const auto destination = folder.getNonexistentChildFile (file.getFileName(), {}, false);
            return file.moveFileTo (destination);
        }

        juce::File folder;
        int failuresLeft = 0;
        bool failing = false;
        juce::StringArray attempts;

        // What a test on another thread than the installer's may watch.
        std::atomic<int> attemptsMade { 0 };
    };

    // Stands in for the system's process list with at most one process, whose id is arenaId.
    struct FakeProcessTable : platform::ProcessTable
    {
        // Logs the name asked for and returns arenaId whatever the name; an id of 0 means no
        // process was found.
        uint32_t findProcessId (const juce::String& name) override
        {
            lookups.add (name);
            return arenaId;
        }

        // An id of 0 is never running, so leaving arenaId at 0 makes Arena look closed.
        bool isProcessRunning (uint32_t id) override  { return id != 0 && id == arenaId && running; }

        // Always succeeds; onTerminate runs first, so a test can, for example, let the bin stop
        // failing once Arena is killed.
        bool terminateProcess (uint32_t id) override
        {
            terminated.push_back (id);

            if (onTerminate)
                onTerminate();

            running = false;
            return true;
        }

        uint32_t arenaId = 0;
        bool running = false;
        std::function<void()> onTerminate;
        juce::StringArray lookups;
        std::vector<uint32_t> terminated;
    };

    // The entry names the embedded archive holds, in this order.
    const juce::String mainDll ("FFGLKorvantis.dll");
    const juce::String testCardDll ("FFGLKorvantisTestCard.dll");

    // Builds a zip in memory; compression 0 stores each entry and 9 deflates it. The entries are
    // added in the given order without checks, so duplicate, missing or escaping names can be
    // built.
    juce::MemoryBlock makeZip (const std::vector<std::pair<juce::String, juce::String>>& entries, int compression = 9)
    {
        juce::ZipFile::Builder builder;

        // A zip entry's date starts at 1980, so the entries carry a fixed one after it.
        const juce::Time entryTime (2026, 0, 1, 12, 0);

        // The input stream is told to copy the bytes, so the entry does not depend on the lifetime
        // of content's buffer.
        for (auto& [name, content] : entries)
            builder.addEntry (new juce::MemoryInputStream (content.toRawUTF8(), content.getNumBytesAsUTF8(), true),
                              compression, name, entryTime);

        juce::MemoryOutputStream out;
        // No progress value is wanted, so nullptr is passed.
        builder.writeToStream (out, nullptr);
        return out.getMemoryBlock();
    }

    // Makes text long enough that the bytes flipped in DamagedEntryStopsTheUnpack, 20 to 39 past
    // the start of the entry's data, still lie inside that data once it is deflated.
    juce::String longText (const juce::String& seed)
    {
        juce::String text;

        // The varying last number keeps the lines from repeating exactly, so deflate cannot shrink
        // the text to a handful of bytes.
        for (int i = 0; i < 400; ++i)
            text << seed << " line " << i << " " << (i * 7919 % 1000) << "\n";

        return text;
    }

    class PluginInstallerTest : public ::testing::Test
    {
    protected:
        // Creating the effects folder also creates the Arena folder above it, so the installer
        // finds an Arena install in each test unless a test removes it.
        void SetUp() override
        {
            ASSERT_TRUE (effects.createDirectory());
            // No test sleeps for real: each pause is only recorded, and onPause sees the count of
            // pauses so far, 1 for the first.
            installer.pause = [this] (int ms)
            {
                pauses.push_back (ms);

                if (onPause)
                    onPause ((int) pauses.size());
            };
            installer.shouldStop = [this] { return stop; };
        }

        // The folders are real ones under the user's documents and home folders, so each test
        // removes what it made there.
        void TearDown() override
        {
            arena.deleteRecursively();
            bin.folder.deleteRecursively();
            outside.deleteRecursively();
        }

        // A failed assertion here ends only this helper, not the test that called it.
        static void write (const juce::File& f, const juce::String& content)
        {
            ASSERT_TRUE (f.getParentDirectory().createDirectory());
            ASSERT_TRUE (f.replaceWithText (content));
        }

        // Reads an entry of the embedded archive as text, the content an unpack must reproduce; an
        // entry it cannot open gives an empty string.
        static juce::String standIn (const juce::String& fileName)
        {
            // The zip takes ownership of the memory stream (true), while the stream is told not to
            // copy the embedded bytes (false).
            juce::ZipFile zip (new juce::MemoryInputStream (BinaryData::pluginArchive_zip, (size_t) BinaryData::pluginArchive_zipSize, false), true);
            std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (zip.getIndexOfFileName (fileName)));
            return in != nullptr ? in->readEntireStreamAsString() : juce::String();
        }

        juce::File documents = platform::getUserDocumentsFolder();
        juce::File arena = documents.getChildFile ("Resolume Arena");
        juce::File effects = arena.getChildFile ("Extra Effects");
        juce::File plugins = effects.getChildFile ("Korvantis");
        // A folder outside the Arena tree that does not exist yet, used as a target for links and
        // as a place no unpack may write to.
        juce::File outside = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getNonexistentChildFile ("korv-outside", {}, false);

        RecordingUi ui;
        // The fake bin lives in the documents folder, on the same file system as the effects
        // folder.
        FakeRecycleBin bin { documents.getChildFile ("bin") };
        FakeProcessTable processes;
        // Declared after the UI, bin and process table, so these are constructed before the
        // installer that holds them.
        PluginInstaller installer { arena, ui, bin, processes };

        // Each pause's length, in milliseconds, in call order.
        std::vector<int> pauses;
        std::function<void (int)> onPause;
        bool stop = false;
    };
}

// getPluginNames gives the entry names without their extension and in archive order.
TEST_F (PluginInstallerTest, EmbeddedArchiveHoldsTheTwoPluginsInOrder)
{
    juce::ZipFile zip (new juce::MemoryInputStream (BinaryData::pluginArchive_zip, (size_t) BinaryData::pluginArchive_zipSize, false), true);

    ASSERT_EQ (zip.getNumEntries(), 2);
    EXPECT_EQ (zip.getEntry (0)->filename, mainDll);
    EXPECT_EQ (zip.getEntry (1)->filename, testCardDll);
    EXPECT_TRUE (standIn (mainDll).isNotEmpty());
    EXPECT_EQ (PluginInstaller::getPluginNames(), juce::StringArray ("FFGLKorvantis", "FFGLKorvantisTestCard"));
}

// With nothing installed there is nothing to trash and nothing to ask.
TEST_F (PluginInstallerTest, FreshInstallUnpacksBothIntoThePluginFolder)
{
    EXPECT_TRUE (installer.installOrUpdate (false));

    EXPECT_EQ (plugins.getChildFile (mainDll).loadFileAsString(), standIn (mainDll));
    EXPECT_EQ (plugins.getChildFile (testCardDll).loadFileAsString(), standIn (testCardDll));
    EXPECT_TRUE (ui.shown.empty());
    EXPECT_TRUE (bin.attempts.isEmpty());
}

// A plug-in found in either folder counts, so nothing is unpacked; the hand-installed main plug-in
// is not copied into the plug-in folder.
TEST_F (PluginInstallerTest, InstalledPluginsInEitherFolderAreLeftAlone)
{
    write (effects.getChildFile (mainDll), "installed by hand");
    write (plugins.getChildFile (testCardDll), "installed earlier");

    EXPECT_TRUE (installer.installPluginsIfMissing (PluginInstaller::getPluginNames()));

    EXPECT_FALSE (plugins.getChildFile (mainDll).exists());
    EXPECT_EQ (plugins.getChildFile (testCardDll).loadFileAsString(), "installed earlier");
    EXPECT_TRUE (ui.shown.empty());
}

// A file named as the plug-in counts whatever its extension (a user can keep
// a plug-in out that way); the letter case counts, and a folder never does.
// When one is missing, both are unpacked, leaving a file of the same name in
// the plug-in folder as it is.
TEST_F (PluginInstallerTest, AFileWithThePluginsNameAndAnyExtensionCountsAsInstalled)
{
    struct Case
    {
        const char* name;
        juce::StringArray filesInEffects, filesInPlugins, foldersInEffects;
        // Whether both plug-ins are expected in the plug-in folder afterwards, except where a file
        // of the same name was already there.
        bool unpacks;
    };

    const Case cases[] = {
        { "text files",             { "FFGLKorvantis.txt", "FFGLKorvantisTestCard.txt" }, {}, {},     false },
        { "no extension and a dll", { "FFGLKorvantis" }, { testCardDll }, {},                        false },
        { "two extensions",         { "FFGLKorvantis.tar.gz", "FFGLKorvantisTestCard.x" }, {}, {},    true },
        { "other letter case",      { "ffglkorvantis.dll" }, { testCardDll }, {},                     true },
        { "longer name",            { "FFGLKorvantisX.txt", "FFGLKorvantisTestCard.dll" }, {}, {},    true },
        { "a folder",               { testCardDll }, {}, { "FFGLKorvantis.dll", "FFGLKorvantis" },    true },
    };

    for (auto& c : cases)
    {
        // Each case starts from an empty effects folder; removing the Arena folder also clears the
        // plug-in folder inside it.
        arena.deleteRecursively();
        ASSERT_TRUE (effects.createDirectory());

        for (auto& name : c.filesInEffects)   write (effects.getChildFile (name), "mine");
        for (auto& name : c.filesInPlugins)   write (plugins.getChildFile (name), "mine");
        for (auto& name : c.foldersInEffects) ASSERT_TRUE (effects.getChildFile (name).createDirectory());

        EXPECT_TRUE (installer.installPluginsIfMissing (PluginInstaller::getPluginNames())) << c.name;

        for (auto& dll : { mainDll, testCardDll })
        {
            const auto inPlugins = plugins.getChildFile (dll);

            // A file already in the plug-in folder keeps its content even when the other plug-in
            // is unpacked beside it.
            if (c.filesInPlugins.contains (dll))
            {
                EXPECT_EQ (inPlugins.loadFileAsString(), "mine") << c.name << " " << dll;
            }
            else if (c.unpacks)
            {
                EXPECT_EQ (inPlugins.loadFileAsString(), standIn (dll)) << c.name << " " << dll;
            }
            else
            {
                EXPECT_FALSE (inPlugins.exists()) << c.name << " " << dll;
            }
        }

        // The user's files in the effects folder are never touched, whichever way the case goes.
        for (auto& name : c.filesInEffects)
            EXPECT_EQ (effects.getChildFile (name).loadFileAsString(), "mine") << c.name << " " << name;

        EXPECT_TRUE (ui.shown.empty()) << c.name;
    }
}

TEST_F (PluginInstallerTest, MissingPluginIsUnpackedWithoutOverwritingThePresentOne)
{
    write (plugins.getChildFile (mainDll), "kept");

    EXPECT_TRUE (installer.installPluginsIfMissing (PluginInstaller::getPluginNames()));

    EXPECT_EQ (plugins.getChildFile (mainDll).loadFileAsString(), "kept");
    EXPECT_EQ (plugins.getChildFile (testCardDll).loadFileAsString(), standIn (testCardDll));
}

// With true, installOrUpdate updates: copies in the effects folder go to the bin, and the plug-in
// folder is removed as a whole and unpacked afresh.
TEST_F (PluginInstallerTest, UpdateReplacesFilesInBothFolders)
{
    write (effects.getChildFile (mainDll), "old main in effects");
    write (effects.getChildFile (testCardDll), "old card in effects");
    write (plugins.getChildFile (mainDll), "old main in plug-in folder");
    write (plugins.getChildFile (testCardDll), "old card in plug-in folder");
    write (plugins.getChildFile ("leftover.txt"), "old");

    EXPECT_TRUE (installer.installOrUpdate (true));

    // The files in the effects folder went to the bin; the plug-in folder was
    // deleted and unpacked afresh.
    EXPECT_EQ (bin.attempts, juce::StringArray (effects.getChildFile (mainDll).getFullPathName(),
                                                effects.getChildFile (testCardDll).getFullPathName()));
    EXPECT_EQ (bin.folder.getChildFile (mainDll).loadFileAsString(), "old main in effects");
    EXPECT_FALSE (effects.getChildFile (mainDll).exists());
    EXPECT_FALSE (plugins.getChildFile ("leftover.txt").exists());
    EXPECT_EQ (plugins.getChildFile (mainDll).loadFileAsString(), standIn (mainDll));
    EXPECT_EQ (plugins.getChildFile (testCardDll).loadFileAsString(), standIn (testCardDll));
    EXPECT_TRUE (ui.shown.empty());
    EXPECT_TRUE (ui.closeRequests.isEmpty());
    // A single one-second pause even though every move worked the first time.
    EXPECT_EQ (pauses, std::vector<int> { 1000 });
}

// A copy that exists only in the plug-in folder still goes to the bin under its own name before
// the fresh unpack.
TEST_F (PluginInstallerTest, UpdateTrashesThePluginFolderCopiesWhenTheEffectsFolderHasNone)
{
    write (plugins.getChildFile (mainDll), "old main");

    EXPECT_TRUE (installer.updatePlugins (PluginInstaller::getPluginNames()));

    EXPECT_EQ (bin.folder.getChildFile (mainDll).loadFileAsString(), "old main");
    EXPECT_EQ (plugins.getChildFile (mainDll).loadFileAsString(), standIn (mainDll));
}

// Without an Arena folder, an update returns false and says nothing, whether the folder is missing
// or was never given, while an install reports the error once and creates no folder.
TEST_F (PluginInstallerTest, NoArenaFolder)
{
    arena.deleteRecursively();
    PluginInstaller noFolder (juce::File(), ui, bin, processes);

    EXPECT_FALSE (installer.updatePlugins (PluginInstaller::getPluginNames()));
    EXPECT_FALSE (noFolder.updatePlugins (PluginInstaller::getPluginNames()));
    EXPECT_TRUE (ui.shown.empty());

    EXPECT_FALSE (installer.installPluginsIfMissing (PluginInstaller::getPluginNames()));
    ASSERT_EQ (ui.shown.size(), 1u);
    EXPECT_EQ (ui.shown[0].title, "Error installing plugins");
    EXPECT_EQ (ui.shown[0].message, "I couldn't find the Resolume effects folder. Is Resolume installed on this machine?");
    EXPECT_EQ (ui.shown[0].buttons, juce::StringArray ("OK"));
    EXPECT_FALSE (arena.exists());
}

// The bin fails until Arena is killed. The installer looks Arena up once by its process name,
// repeats its prompt on each pass and shows one dialog. At the third pause the test presses Force
// Quit, and the move then succeeds; four one-second pauses are counted in all.
TEST_F (PluginInstallerTest, ForceQuittingAStubbornArenaLetsTheUpdateFinish)
{
    write (effects.getChildFile (mainDll), "held open by Arena");
    bin.failing = true;
    processes.arenaId = 4242;
    processes.running = true;
    processes.onTerminate = [this] { bin.failing = false; };

    onPause = [this] (int pass)
    {
        if (pass == 3)
            ui.choose (1);   // "Force Quit Arena"
    };

    EXPECT_TRUE (installer.updatePlugins (PluginInstaller::getPluginNames()));

    EXPECT_EQ (processes.lookups, juce::StringArray ("Arena"));   // looked up once
    ASSERT_EQ (ui.shown.size(), 1u);                              // repeated, but one dialog
    EXPECT_EQ (ui.requests, 3);
    EXPECT_EQ (ui.shown[0].title, "Can't update plugins");
    EXPECT_EQ (ui.shown[0].message, "It looks like Arena is running, please close Arena to continue...");
    EXPECT_EQ (ui.shown[0].buttons, juce::StringArray ("Quit", "Force Quit Arena"));
    EXPECT_EQ (processes.terminated, std::vector<uint32_t> { 4242 });
    EXPECT_EQ (pauses, std::vector<int> (4, 1000));
    // Once the move worked, the installer asked to close its own prompt by that prompt's message.
    EXPECT_EQ (ui.closeRequests, juce::StringArray (ui.shown[0].message));
    EXPECT_EQ (plugins.getChildFile (mainDll).loadFileAsString(), standIn (mainDll));
    EXPECT_EQ (ui.quitRequests, 0);
}

// The bin fails twice. At the first pause Arena stops running, so the installer's second prompt is
// the manual one, which replaces the first; the first one's callback then gets -1. The third move
// succeeds and the manual prompt is closed, with nothing killed.
TEST_F (PluginInstallerTest, ArenaClosingWhileWaitingSwitchesToTheManualMessage)
{
    write (effects.getChildFile (mainDll), "held open");
    bin.failuresLeft = 2;
    processes.arenaId = 7;
    processes.running = true;
    onPause = [this] (int pass) { if (pass == 1) processes.running = false; };

    EXPECT_TRUE (installer.updatePlugins (PluginInstaller::getPluginNames()));

    ASSERT_EQ (ui.shown.size(), 2u);
    EXPECT_EQ (ui.shown[1].title, "Can't update plugins");
    // The folder in the message is given from the documents folder down.
    EXPECT_EQ (ui.shown[1].message, "I can't remove the old versions. Please delete the effects manually to continue...\r\n\n"
                                    "Documents/Resolume Arena/Extra Effects/Korvantis");
    EXPECT_EQ (ui.shown[1].buttons, juce::StringArray ("Quit"));
    EXPECT_EQ (ui.closeRequests, juce::StringArray (ui.shown[1].message));
    EXPECT_FALSE (ui.open.has_value());
    EXPECT_TRUE (processes.terminated.empty());
}

// With arenaId at 0, Arena is never seen running, so the manual prompt comes up; pressing its only
// button, Quit, at the second pause makes the installer request a quit and give up.
TEST_F (PluginInstallerTest, QuitEndsTheWaitWithoutInstalling)
{
    write (effects.getChildFile (mainDll), "held open");
    bin.failing = true;
    onPause = [this] (int pass) { if (pass == 2) ui.choose (0); };

    EXPECT_FALSE (installer.installOrUpdate (true));

    EXPECT_EQ (ui.quitRequests, 1);
    EXPECT_EQ (effects.getChildFile (mainDll).loadFileAsString(), "held open");
    EXPECT_FALSE (plugins.exists());
    EXPECT_TRUE (processes.terminated.empty());
    // No further pause follows the Quit.
    EXPECT_EQ (pauses.size(), 2u);
}

// Another dialog replaces the installer's prompt at the second pause, and the stop flag is raised
// at the same time; the installer then asks to close its own message only, which leaves the other
// dialog open.
TEST_F (PluginInstallerTest, StopFlagEndsTheWaitAndClosesOnlyItsOwnDialog)
{
    write (effects.getChildFile (mainDll), "held open");
    bin.failing = true;
    onPause = [this] (int pass)
    {
        if (pass == 2)
        {
            ui.showMessageAsync ("Update available!", "A newer version is ready.", { "Later" }, nullptr);
            stop = true;
        }
    };

    EXPECT_FALSE (installer.updatePlugins (PluginInstaller::getPluginNames()));

    EXPECT_EQ (pauses.size(), 2u);
    ASSERT_TRUE (ui.open.has_value());
    EXPECT_EQ (ui.open->title, "Update available!");   // the installer's own message was asked to close, not this
    ASSERT_EQ (ui.closeRequests.size(), 1);
    EXPECT_TRUE (ui.closeRequests[0].startsWith ("I can't remove the old versions."));
    EXPECT_FALSE (plugins.exists());
}

// An update that succeeds at once leaves a dialog opened by someone else untouched.
TEST_F (PluginInstallerTest, ASuccessfulUpdateClosesNothing)
{
    ui.showMessageAsync ("Update available!", "A newer version is ready.", { "Later" }, nullptr);

    EXPECT_TRUE (installer.updatePlugins (PluginInstaller::getPluginNames()));

    EXPECT_TRUE (ui.closeRequests.isEmpty());
    EXPECT_TRUE (ui.open.has_value());
}

TEST_F (PluginInstallerTest, DamagedEntryStopsTheUnpack)
{
    // Deflated data that no longer inflates, and stored data with one wrong
    // byte that only the checksum reveals.
    for (const int compression : { 9, 0 })
    {
        plugins.deleteRecursively();
        // shown and open carry over between the two loop passes, so both are cleared; reset drops
        // the open dialog without calling its callback.
        ui.shown.clear();
        ui.open.reset();
        auto zip = makeZip ({ { mainDll, longText ("main") }, { testCardDll, longText ("card") } }, compression);

        // The first entry's data starts after its 30-byte local header and name.
        auto* bytes = static_cast<char*> (zip.getData());
        // This holds while the local header carries no extra field and the name is plain ASCII,
        // whose length then equals its byte count.
        const int dataStart = 30 + mainDll.length();

        // Deflated data gets 20 bytes flipped; stored data gets one, which leaves the entry
        // readable and only its checksum shows the damage.
        for (int i = dataStart + 20; i < dataStart + (compression == 0 ? 21 : 40); ++i)
            bytes[i] = (char) (bytes[i] ^ 0x5a);

        // Further unpacks by this installer read this archive instead of the embedded one.
        installer.setArchive (zip);

        EXPECT_FALSE (installer.installPluginsIfMissing (PluginInstaller::getPluginNames())) << compression;

        ASSERT_EQ (ui.shown.size(), 1u);
        EXPECT_EQ (ui.shown[0].title, "Error unzipping plugins");
        EXPECT_EQ (ui.shown[0].message, "Please restart the app, it will automatically try again...");
        EXPECT_EQ (ui.shown[0].buttons, juce::StringArray ("OK"));
        EXPECT_FALSE (plugins.getChildFile (mainDll).exists()) << compression;
        EXPECT_FALSE (plugins.getChildFile (testCardDll).exists()) << compression;   // not tried after the failure
    }
}

// Each archive differs from exactly the two expected names: a path climbing out, an absolute path,
// a subfolder, a backslash, an extra entry, a duplicate, a missing entry or no entry at all. Each
// one must fail with the unzip error and leave no file where it does not belong.
TEST_F (PluginInstallerTest, ArchivesWithOtherNamesWriteNothing)
{
    const auto good = juce::String ("plug-in");
    const std::vector<std::pair<juce::String, juce::String>> hostile[] = {
        { { "../FFGLKorvantis.dll", good }, { testCardDll, good } },
        { { mainDll, good }, { outside.getChildFile (testCardDll).getFullPathName(), good } },
        { { "Korvantis/../../FFGLKorvantis.dll", good }, { testCardDll, good } },
        { { "sub/FFGLKorvantis.dll", good }, { testCardDll, good } },
        { { "..\\FFGLKorvantis.dll", good }, { testCardDll, good } },
        { { mainDll, good }, { testCardDll, good }, { "../../evil.dll", good } },
        { { mainDll, good }, { mainDll, good } },      // the test card is missing
        { { mainDll, good } },
        {},
    };

    ASSERT_TRUE (outside.createDirectory());

    for (size_t i = 0; i < std::size (hostile); ++i)
    {
        plugins.deleteRecursively();
        installer.setArchive (makeZip (hostile[i]));

        EXPECT_FALSE (installer.unzipPlugins (effects, true, { mainDll, testCardDll })) << "archive " << i;

        EXPECT_EQ (ui.shown.back().title, "Error unzipping plugins") << "archive " << i;
        // Counting the entries beside the plug-in folder, one level up, and in the outside folder
        // shows that nothing was written outside the plug-in folder.
        EXPECT_EQ (effects.findChildFiles (juce::File::findFilesAndDirectories, false).size(), 1) << "archive " << i;
        EXPECT_EQ (arena.findChildFiles (juce::File::findFilesAndDirectories, false).size(), 1) << "archive " << i;
        EXPECT_EQ (outside.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << "archive " << i;
        EXPECT_FALSE (documents.getChildFile ("Resolume Arena/evil.dll").exists());
    }
}

TEST_F (PluginInstallerTest, ALinkedPluginFolderIsNeverWrittenThroughNorEmptied)
{
    ASSERT_TRUE (outside.createDirectory());
    write (outside.getChildFile (mainDll), "someone else's file");
    // The plug-in folder becomes a link to the outside folder, which already holds a file named
    // like the main plug-in.
    ASSERT_TRUE (outside.createSymbolicLink (plugins, true));

    // Installing into the link is refused...
    EXPECT_FALSE (installer.installPluginsIfMissing (PluginInstaller::getPluginNames()));
    EXPECT_EQ (ui.shown.back().title, "Error unzipping plugins");
    EXPECT_EQ (outside.getNumberOfChildFiles (juce::File::findFiles), 1);

    // ...and an update removes only the link, then makes a real folder.
    EXPECT_TRUE (installer.updatePlugins (PluginInstaller::getPluginNames()));
    // The link itself is removed without going through the bin, and the file it pointed to
    // survives.
    EXPECT_TRUE (bin.attempts.isEmpty());
    EXPECT_EQ (outside.getChildFile (mainDll).loadFileAsString(), "someone else's file");
    EXPECT_FALSE (plugins.isSymbolicLink());
    EXPECT_EQ (plugins.getChildFile (mainDll).loadFileAsString(), standIn (mainDll));
}

TEST_F (PluginInstallerTest, UnpackReplacesALinkedPluginFileInsteadOfWritingThroughIt)
{
    ASSERT_TRUE (outside.createDirectory());
    write (outside.getChildFile ("target.dll"), "not ours");
    ASSERT_TRUE (plugins.createDirectory());
    // The main plug-in's path in the plug-in folder is a link to a file outside the Arena tree.
    ASSERT_TRUE (outside.getChildFile ("target.dll").createSymbolicLink (plugins.getChildFile (mainDll), true));

    // The unpack succeeds by putting a real file in the link's place, so the file it pointed to
    // keeps its content.
    EXPECT_TRUE (installer.unzipPlugins (effects, true, { mainDll, testCardDll }));

    EXPECT_EQ (outside.getChildFile ("target.dll").loadFileAsString(), "not ours");
    EXPECT_FALSE (plugins.getChildFile (mainDll).isSymbolicLink());
    EXPECT_EQ (plugins.getChildFile (mainDll).loadFileAsString(), standIn (mainDll));
}

TEST_F (PluginInstallerTest, AJoinableThreadStopsTheWaitPromptly)
{
    // The default pause and stop check, as a worker thread of the controller
    // would use them, while Arena never lets go of its files.
    write (effects.getChildFile (mainDll), "held open");
    bin.failing = true;

    // A separate installer whose pause and stop check are the defaults, not the fixture's
    // recorders.
    PluginInstaller threaded (arena, ui, bin, processes);
    std::atomic<bool> finished { false }, result { true };

    struct Worker : juce::Thread
    {
        Worker (PluginInstaller& i, std::atomic<bool>& f, std::atomic<bool>& r)
            : juce::Thread ("Plug-in check"), installer (i), finished (f), result (r) {}

        void run() override
        {
            result = installer.installOrUpdate (true);
            finished = true;
        }

        PluginInstaller& installer;
        std::atomic<bool>& finished;
        std::atomic<bool>& result;
    };

    Worker worker (threaded, finished, result);
    ASSERT_TRUE (worker.startThread());

    // Waits until the worker has failed twice, so it is inside the wait loop when stopped; the
    // count is atomic because this thread reads it while the worker writes it.
    while (bin.attemptsMade < 2)
        juce::Thread::sleep (5);

    const auto before = juce::Time::getMillisecondCounterHiRes();
    EXPECT_TRUE (worker.stopThread (5000));
    // The worker ends well before the timeout, so the default wait noticed the stop request rather
    // than being killed.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - before, 4000.0);   // not the 5 s timeout: it was joined
    EXPECT_TRUE (finished);
    EXPECT_FALSE (result);
    EXPECT_FALSE (plugins.exists());
}

TEST_F (PluginInstallerTest, AnUpdateOnAnotherFileSystemThanTheTrashFinishesAtOnce)
{
    // A folder on a second file system; without one the test is skipped.
    OtherFileSystemFolder other;

    if (! other.isAvailable())
        GTEST_SKIP() << "no second writable file system at /dev/shm";

    // Arena on another disk than the home folder, with the system's own trash.
    const auto otherArena = other.folder.getChildFile ("Resolume Arena");
    const auto otherEffects = otherArena.getChildFile ("Extra Effects");
    write (otherEffects.getChildFile (mainDll), "old main");
    write (otherEffects.getChildFile ("Korvantis").getChildFile (testCardDll), "old card");

    // The system's own trash, so moving across file systems is really exercised.
    platform::XdgRecycleBin systemTrash;
    PluginInstaller onOtherDisk { otherArena, ui, systemTrash, processes };
    // The fixture's hooks belong to its own installer, so this one gets its own: pauses are
    // recorded, and more than three of them stop the wait instead of leaving the test hanging.
    onOtherDisk.pause = [this] (int ms) { pauses.push_back (ms); };
    onOtherDisk.shouldStop = [this] { return pauses.size() > 3; };

    EXPECT_TRUE (onOtherDisk.updatePlugins (PluginInstaller::getPluginNames()));
    EXPECT_TRUE (ui.shown.empty());
    // One pause and no dialog: the move to the trash works on the first try, and the old test card
    // inside the plug-in folder is replaced as well.
    EXPECT_EQ (pauses, std::vector<int> { 1000 });
    EXPECT_EQ (otherEffects.getChildFile ("Korvantis").getChildFile (mainDll).loadFileAsString(), standIn (mainDll));
    EXPECT_FALSE (otherEffects.getChildFile (mainDll).exists());
}
