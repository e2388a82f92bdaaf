/*
 * Checks how the program chooses between being the one running instance and handing a launch over
 * to it. The channel folder comes from XDG_RUNTIME_DIR or HOME, a lock file there decides the
 * role, and a local socket carries a later launch's command line to the listener. The fixture
 * points both variables at fresh scratch folders, so each lock and socket lives only there and
 * goes when the folders are deleted. Tests call InstanceChannel::start and then
 * sendToRunningInstance, and watch the role, channel and problem of the Start result as the lock
 * and socket are blocked, closed or released.
 */
#include "platform/InstanceChannel.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/ThreadActivity.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

using platform::InstanceChannel;

namespace
{
    // Points HOME and XDG_RUNTIME_DIR at scratch folders for one test.
    class InstanceChannelTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Both values are saved before the environment changes so TearDown can restore them.
            savedHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
            savedRuntime = juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {});
            // getNonexistentChildFile picks a name that does not exist yet, so a folder left by an
            // earlier run is never reused; the runtime folder sits beside the scratch home, not
            // inside it.
            home = juce::File (savedHome).getNonexistentChildFile ("channel-home", {}, false);
            runtime = juce::File (savedHome).getNonexistentChildFile ("channel-runtime", {}, false);
            // The runtime folder starts private (0700) and XDG_RUNTIME_DIR starts unset, so each
            // test begins with the HOME fallback and opts in to the runtime folder itself.
            home.createDirectory();
            runtime.createDirectory();
            ::chmod (runtime.getFullPathName().toRawUTF8(), 0700);
            ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
            ::unsetenv ("XDG_RUNTIME_DIR");
        }

        void TearDown() override
        {
            ::setenv ("HOME", savedHome.toRawUTF8(), 1);

            // An empty saved value means the variable was unset before, so it is removed rather
            // than set to an empty string.
            if (savedRuntime.isNotEmpty())
                ::setenv ("XDG_RUNTIME_DIR", savedRuntime.toRawUTF8(), 1);
            else
                ::unsetenv ("XDG_RUNTIME_DIR");

            // Deleting the folders also removes any lock and socket the channels left behind.
            home.deleteRecursively();
            runtime.deleteRecursively();
        }

        // Its handler drops every command line, for tests that look only at role, channel and
        // problem.
        static InstanceChannel::Start startChannel()
        {
            return InstanceChannel::start ([] (const juce::String&) {});
        }

        juce::String savedHome, savedRuntime;
        juce::File home, runtime;
    };

    // lstat reports the path itself and not what a link points to; if it fails, the zeroed struct
    // makes the result 0.
    mode_t modeOf (const juce::File& f)
    {
        struct stat info {};
        ::lstat (f.getFullPathName().toRawUTF8(), &info);
        return info.st_mode;
    }
}

// Only an absolute runtime folder with mode 0700 is used; when it is unset, open to others or
// relative, the folder falls back to one under HOME.
TEST_F (InstanceChannelTest, LivesInTheRuntimeFolderOnlyWhenThatIsPrivateToTheUser)
{
    EXPECT_EQ (InstanceChannel::getChannelFolder(), home.getChildFile (".korvantis"));

    ::setenv ("XDG_RUNTIME_DIR", runtime.getFullPathName().toRawUTF8(), 1);
    EXPECT_EQ (InstanceChannel::getChannelFolder(), runtime.getChildFile (".korvantis"));

    // A runtime folder others may enter or write to is no place for the lock.
    ::chmod (runtime.getFullPathName().toRawUTF8(), 0777);
    EXPECT_EQ (InstanceChannel::getChannelFolder(), home.getChildFile (".korvantis"));

    ::chmod (runtime.getFullPathName().toRawUTF8(), 0700);
    ::setenv ("XDG_RUNTIME_DIR", "relative/run", 1);
    EXPECT_EQ (InstanceChannel::getChannelFolder(), home.getChildFile (".korvantis"));
}

TEST_F (InstanceChannelTest, OneProcessRunsAndTheNextOneHandsItsCommandLineOver)
{
    // The first start takes the lock, listens, and must create its folder as 0700.
    auto first = startChannel();
    ASSERT_EQ (first.role, InstanceChannel::Role::running);
    EXPECT_TRUE (first.problem.isEmpty()) << first.problem;
    EXPECT_TRUE (first.channel->isListening());
    EXPECT_EQ (modeOf (InstanceChannel::getChannelFolder()) & 0777, 0700u);

    // While the first holds the lock, a later start gets no channel and passes its command line on
    // through sendToRunningInstance.
    auto second = startChannel();
    EXPECT_EQ (second.role, InstanceChannel::Role::secondLaunch);
    EXPECT_EQ (second.channel, nullptr);
    EXPECT_TRUE (InstanceChannel::sendToRunningInstance ("show.korv").wasOk());

    // A closed channel takes nothing more, and says so.
    first.channel->stopListening();
    // After stopListening the socket refuses connections and the error names the socket, yet the
    // lock stays held.
    auto refused = InstanceChannel::sendToRunningInstance ("show.korv");
    EXPECT_TRUE (refused.failed());
    EXPECT_TRUE (refused.getErrorMessage().contains ("instance.sock")) << refused.getErrorMessage();
    EXPECT_EQ (startChannel().role, InstanceChannel::Role::secondLaunch);   // the lock is still held

    // Destroying the channel releases the lock, so the next start runs.
    first.channel.reset();
    EXPECT_EQ (startChannel().role, InstanceChannel::Role::running);
}

TEST_F (InstanceChannelTest, ListensWithoutWakingUntilALaunchComes)
{
    juce::StringArray received;
    auto started = InstanceChannel::start ([&] (const juce::String& commandLine) { received.add (commandLine); });
    ASSERT_EQ (started.role, InstanceChannel::Role::running) << started.problem;

    const juce::String listener (InstanceChannel::threadName);
    // The first wait lasts until contextSwitchesOf reports zero or more for the listener thread;
    // after that the thread must settle and stay at rest for 500 ms while no launch comes.
    ASSERT_TRUE (MessageLoop::pumpUntil ([&] { return ThreadActivity::contextSwitchesOf (listener) >= 0; }));
    EXPECT_TRUE (ThreadActivity::pumpUntilAtRest (listener, 100));
    EXPECT_TRUE (ThreadActivity::restThroughout (listener, 500));

    EXPECT_TRUE (InstanceChannel::sendToRunningInstance ("show.korv").wasOk());
    // The message loop is pumped until the handler has added the one command line.
    ASSERT_TRUE (MessageLoop::pumpUntil ([&] { return received.size() == 1; }));
    EXPECT_EQ (received[0], "show.korv");
}

TEST_F (InstanceChannelTest, AFolderThatIsNotTheUsersOwnIsReplacedByOne)
{
    // What stands at the folder's path may be a link to somewhere else or,
    // after a run with sudo, another user's folder.
    auto elsewhere = home.getChildFile ("elsewhere");
    elsewhere.createDirectory();
    auto folder = InstanceChannel::getChannelFolder();
    // A symbolic link stands where the channel folder belongs; start must put a real directory
    // there and create no lock inside the link's target.
    ASSERT_EQ (::symlink (elsewhere.getFullPathName().toRawUTF8(), folder.getFullPathName().toRawUTF8()), 0);

    {
        auto started = startChannel();
        ASSERT_EQ (started.role, InstanceChannel::Role::running) << started.problem;
        EXPECT_TRUE (S_ISDIR (modeOf (folder)));
        EXPECT_FALSE (elsewhere.getChildFile ("instance.lock").exists());
        EXPECT_EQ (startChannel().role, InstanceChannel::Role::secondLaunch);
    }

    // Only root can hand the folder to another owner, so this half runs only as root; start must
    // end with a folder owned by the real user id.
    if (::geteuid() == 0)
    {
        folder.deleteRecursively();
        folder.createDirectory();
        ASSERT_EQ (::chown (folder.getFullPathName().toRawUTF8(), 65534, 65534), 0);

        auto started = startChannel();
        ASSERT_EQ (started.role, InstanceChannel::Role::running) << started.problem;

        struct stat info {};
        ASSERT_EQ (::lstat (folder.getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_EQ (info.st_uid, ::getuid());
        EXPECT_EQ (startChannel().role, InstanceChannel::Role::secondLaunch);
    }
}

TEST_F (InstanceChannelTest, WhatCannotBeLockedOrReachedIsReportedWithItsPath)
{
    // No lock file can be opened: nobody may run as the instance.
    auto lock = InstanceChannel::getLockFile();
    // A directory at the lock file's path cannot be opened as a file, so start reports unavailable
    // and the problem names that path.
    ASSERT_TRUE (lock.getChildFile ("x").createDirectory());

    auto unlocked = startChannel();
    EXPECT_EQ (unlocked.role, InstanceChannel::Role::unavailable);
    EXPECT_EQ (unlocked.channel, nullptr);
    EXPECT_TRUE (unlocked.problem.contains (lock.getFullPathName())) << unlocked.problem;
    lock.deleteRecursively();

    // The lock is taken but the socket's place is blocked: this instance runs
    // and knows why launches cannot reach it; a launch fails at once, saying why.
    auto socket = InstanceChannel::getSocketFile();
    // The same is done at the socket path: the lock is taken, so the role is running, but nothing
    // listens.
    ASSERT_TRUE (socket.getChildFile ("x").createDirectory());

    auto blocked = startChannel();
    ASSERT_EQ (blocked.role, InstanceChannel::Role::running);
    EXPECT_FALSE (blocked.channel->isListening());
    EXPECT_TRUE (blocked.problem.contains (socket.getFullPathName())) << blocked.problem;

    // The send must fail in under 2000 ms, and its error names the socket path.
    auto before = juce::Time::getMillisecondCounter();
    auto sent = InstanceChannel::sendToRunningInstance ("show.korv");
    EXPECT_TRUE (sent.failed());
    EXPECT_TRUE (sent.getErrorMessage().contains (socket.getFullPathName())) << sent.getErrorMessage();
    EXPECT_LT (juce::Time::getMillisecondCounter() - before, 2000u);
}
