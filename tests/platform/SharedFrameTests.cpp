/*
 * Tests the shared-memory frame transport. A SharedFramePublisher registers a segment file for a
 * channel and sender name in the segment folder and publishes RGBA frames with a counter; a
 * SharedFrameReader finds that segment by channel and name and reads size, counter and frames. The
 * tests check who may open a segment (its owner, mode 0600, one live publisher per name), how
 * segments left by dead publishers or made by others are handled, that a segment cut under a
 * reader is let go, and that the NDI send functions count local readers as connections. SetUp
 * gives each test its own sender scope.
 */
#include "platform/NdiSend.h"
#include "platform/SharedFrame.h"
#include "tests/resolume/PreviewTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;
using SharedFrame::Channel;

namespace
{
    class SharedFrameTest : public ::testing::Test
    {
    protected:
        void SetUp() override    { PreviewTestSupport::useOwnSenderScope(); }

        // The files named for a sender, whoever made them.
        static juce::Array<juce::File> segmentFiles (Channel channel, const juce::String& name)
        {
            juce::Array<juce::File> files;
            // Lists every file and folder whose name starts with the sender's prefix, whoever owns
            // it, so tests can count what publishers left behind.
            auto prefix = SharedFrame::segmentNamePrefixFor (channel, name);

            for (const auto& entry : juce::RangedDirectoryIterator (SharedFrame::getSegmentFolder(), false, prefix + "*",
                                                                    juce::File::findFilesAndDirectories))
                files.add (entry.getFile());

            return files;
        }
    };

    std::vector<std::uint8_t> solid (int w, int h, std::uint8_t r)
    {
        // Each pixel is red r, green and blue 0, alpha 255; for example, solid (2, 1, 200) gives
        // 200,0,0,255, 200,0,0,255.
        std::vector<std::uint8_t> rgba ((size_t) (w * h * 4), 0);
        for (size_t i = 0; i < rgba.size(); i += 4) { rgba[i] = r; rgba[i + 3] = 255; }
        return rgba;
    }
}

TEST_F (SharedFrameTest, FramesTravelWholeWithTheirSizeAndOnlyTheOwnerMayOpenThem)
{
    SharedFramePublisher publisher (Channel::spout);
    ASSERT_TRUE (publisher.open ("Arena - Composition"));

    // Exactly one file has the sender's prefix, it is the publisher's segment, and it belongs to
    // this user with mode 0600.
    EXPECT_EQ (segmentFiles (Channel::spout, "Arena - Composition"), juce::Array<juce::File> { publisher.getSegmentFile() });
    struct stat info {};
    ASSERT_EQ (::stat (publisher.getSegmentFile().getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0600u);
    EXPECT_EQ (info.st_uid, ::geteuid());

    SharedFrameReader reader (Channel::spout, "Arena - Composition");
    // Before the first publish the reader sees width 0, no frame and counter 0.
    int w = -1, h = -1;
    ASSERT_TRUE (reader.readSize (w, h));
    EXPECT_EQ (w, 0); // registered, nothing sent yet
    SharedFrame::Frame frame;
    EXPECT_FALSE (reader.readFrame (frame));
    EXPECT_EQ (reader.readCounter(), 0u);

    // Rows arrive in order, and a larger frame grows the segment.
    std::vector<std::uint8_t> rows (3 * 2 * 4);
    // Each byte holds its own index, so any change of row order or offset shows in the comparison.
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = (std::uint8_t) i;
    ASSERT_TRUE (publisher.publish (rows.data(), 3, 2));
    // Each publish adds one to the counter.
    EXPECT_EQ (reader.readCounter(), 1u);
    ASSERT_TRUE (reader.readFrame (frame));
    EXPECT_EQ (frame.rgba, rows);
    EXPECT_EQ (frame.counter, 1u);

    // 640 by 480 pixels take 1228800 bytes, far beyond the first frame's 24, so the segment must
    // grow and the reader follow it.
    auto big = solid (640, 480, 200);
    ASSERT_TRUE (publisher.publish (big.data(), 640, 480));
    ASSERT_TRUE (reader.readFrame (frame));
    EXPECT_EQ (frame.width, 640);
    EXPECT_EQ (frame.rgba, big);
    EXPECT_EQ (frame.counter, 2u);
    EXPECT_EQ (reader.readCounter(), 2u);

    // Opened up to others, the segment is no longer trusted.
    ASSERT_EQ (::chmod (publisher.getSegmentFile().getFullPathName().toRawUTF8(), 0644), 0);
    // Once the mode is 0644, a new reader refuses to connect and the name no longer counts as
    // registered.
    SharedFrameReader stranger (Channel::spout, "Arena - Composition");
    EXPECT_FALSE (stranger.connect());
    EXPECT_FALSE (SharedFrameReader::isRegistered (Channel::spout, "Arena - Composition"));
}

TEST_F (SharedFrameTest, ASegmentAnnouncingMorePixelsThanItHoldsIsRefused)
{
    SharedFramePublisher publisher (Channel::spout);
    ASSERT_TRUE (publisher.open ("cut"));
    auto picture = solid (64, 64, 1);
    ASSERT_TRUE (publisher.publish (picture.data(), 64, 64));

    // Cut to 1024 bytes while a 64 by 64 frame needs 16384, the segment is refused by both connect
    // and readFrame.
    ASSERT_EQ (::truncate (publisher.getSegmentFile().getFullPathName().toRawUTF8(), 1024), 0);
    SharedFrameReader reader (Channel::spout, "cut");
    SharedFrame::Frame frame;
    EXPECT_FALSE (reader.connect());
    EXPECT_FALSE (reader.readFrame (frame));
}

TEST_F (SharedFrameTest, ANameIsHeldByOneLivePublisherAndFreedWhenItGoesOrDies)
{
    SharedFramePublisher first (Channel::spout), second (Channel::spout);
    // A second publisher cannot take a name a live one holds, and the name is registered only on
    // its own channel.
    ASSERT_TRUE (first.open ("name"));
    EXPECT_FALSE (second.open ("name"));
    EXPECT_TRUE (SharedFrameReader::isRegistered (Channel::spout, "name"));
    EXPECT_FALSE (SharedFrameReader::isRegistered (Channel::ndi, "name"));

    // Closing frees the name at once.
    first.close();
    EXPECT_FALSE (SharedFrameReader::isRegistered (Channel::spout, "name"));
    EXPECT_TRUE (second.open ("name"));
    second.close();

    // A publisher killed without closing leaves its segment behind; it is taken over.
    juce::ChildProcess tool;
    // A separate tool process publishes an 8 by 8 pattern under the same name; pumpUntil waits
    // until it is registered.
    ASSERT_TRUE (tool.start (juce::StringArray { PreviewTestSupport::toolPath ("PublishTestPattern").getFullPathName(),
                                                 "--name", "name", "--size", "8x8" }));
    ASSERT_TRUE (PreviewTestSupport::pumpUntil ([] { return SharedFrameReader::isRegistered (Channel::spout, "name"); }));
    EXPECT_FALSE (second.open ("name"));
    // The killed tool leaves one segment; the next open takes it over, so afterwards only the new
    // segment exists, and closing removes it.
    tool.kill();
    tool.waitForProcessToFinish (3000);
    EXPECT_EQ (segmentFiles (Channel::spout, "name").size(), 1);
    EXPECT_TRUE (second.open ("name"));
    EXPECT_EQ (segmentFiles (Channel::spout, "name"), juce::Array<juce::File> { second.getSegmentFile() });
    second.close();
    EXPECT_TRUE (segmentFiles (Channel::spout, "name").isEmpty());

    // An empty name and a name one byte over maxNameBytes are refused.
    EXPECT_FALSE (second.open (""));
    EXPECT_FALSE (second.open (juce::String::repeatedString ("x", SharedFrame::maxNameBytes + 1)));
}

TEST_F (SharedFrameTest, NdiSourcesCountLocalReadersAsConnectionsAndDeliverTheirFrames)
{
    // No sender is made without a name or without settings.
    NDIlib_send_create_t settings;
    EXPECT_EQ (NDIlib_send_create (&settings), nullptr); // no name
    EXPECT_EQ (NDIlib_send_create (nullptr), nullptr);

    settings.p_ndi_name = "Korvantis - Preview";
    auto sender = NDIlib_send_create (&settings);
    ASSERT_NE (sender, nullptr);
    // A second sender under a taken name is refused, and with no reader the connection count is 0.
    EXPECT_EQ (NDIlib_send_create (&settings), nullptr); // the name is taken
    EXPECT_EQ (NDIlib_send_get_no_connections (sender, 1), 0);

    {
        SharedFrameReader reader (Channel::ndi, "Korvantis - Preview");
        // A connected local reader counts as one connection; its scope ends with the block, and
        // the count drops back to 0.
        ASSERT_TRUE (reader.connect());
        EXPECT_EQ (NDIlib_send_get_no_connections (sender, 1), 1);

        auto picture = solid (4, 2, 9);
        NDIlib_video_frame_v2_t frame;
        frame.xres = 4;
        frame.yres = 2;
        frame.p_data = picture.data();
        // The pixels reach the reader unchanged through the shared segment.
        NDIlib_send_send_video_v2 (sender, &frame);

        SharedFrame::Frame received;
        ASSERT_TRUE (reader.readFrame (received));
        EXPECT_EQ (received.rgba, picture);
        EXPECT_EQ (received.frameRateN, 30000);
        EXPECT_EQ (received.frameRateD, 1001);
        EXPECT_EQ (received.fourCC, (std::uint32_t) NDIlib_FourCC_video_type_RGBA);
    }

    EXPECT_EQ (NDIlib_send_get_no_connections (sender, 1), 0);
    // Destroying the sender frees its name, and destroying a null sender must do nothing.
    NDIlib_send_destroy (sender);
    EXPECT_FALSE (SharedFrameReader::isRegistered (Channel::ndi, "Korvantis - Preview"));
    NDIlib_send_destroy (nullptr);
}

namespace
{
    // Publishes, reads, cuts the segment to the given size and reads again:
    // 0 when the read after the cut was refused.
    int exitCodeOfReadingAfterACut (off_t cut)
    {
        SharedFramePublisher publisher (Channel::spout);
        auto picture = solid (256, 256, 7);
        SharedFrameReader reader (Channel::spout, "shrinking");
        SharedFrame::Frame frame;
        int w = 0, h = 0;

        auto ready = publisher.open ("shrinking") && publisher.publish (picture.data(), 256, 256)
                  && reader.readFrame (frame) && frame.rgba == picture;

        // The cut happens while the reader still has the segment mapped.
        auto cutDone = ::truncate (publisher.getSegmentFile().getFullPathName().toRawUTF8(), cut) == 0;
        auto readAfterCut = reader.readFrame (frame);
        // readSize, readCounter and a further publish after the cut must not crash either; their
        // results are not checked.
        reader.readSize (w, h);
        reader.readCounter();
        publisher.publish (picture.data(), 256, 256);
        // If setup succeeded, the cut succeeded and the read after it was refused, the result is
        // 0; any other outcome gives 1.
        return ready && cutDone && ! readAfterCut ? 0 : 1;
    }
}

TEST_F (SharedFrameTest, ASegmentShrunkUnderAReaderIsLetGoWithoutCrashing)
{
    // Another process of the user may cut the segment after a reader mapped
    // it; the reader must neither crash nor read beyond its end. Run in a
    // child, so that a crash fails this test instead of ending the test run.
    const off_t cuts[] { 0, 4096 };

    // A cut to 0 removes everything; a cut to 4096 keeps less than the 262144 bytes of a 256 by
    // 256 frame.
    for (auto cut : cuts)
    {
        SCOPED_TRACE (cut);
        // EXPECT_EXIT runs the body in a child process, and std::_Exit ends it without destructors
        // or atexit handlers, so the exit code is exactly the helper's.
        EXPECT_EXIT (std::_Exit (exitCodeOfReadingAfterACut (cut)), ::testing::ExitedWithCode (0), "");
    }
}

TEST_F (SharedFrameTest, FilesAnotherUserMadeUnderASendersNamesBlockNothingAndAreNeverUsed)
{
    // Another user can create files under every name that can be worked out
    // in advance, even copies of a real segment that name a live publisher.
    auto folder = SharedFrame::getSegmentFolder();
    auto prefix = SharedFrame::segmentNamePrefixFor (Channel::spout, "Arena - Composition");
    juce::Array<juce::File> planted;

    // plant writes the content, makes the file another user's private one when running as root and
    // open to everyone otherwise, then records it for the final check.
    auto plant = [&] (const juce::File& file, const juce::MemoryBlock& content)
    {
        ASSERT_TRUE (file.replaceWithData (content.getData(), content.getSize()));

        // Private to someone else where that can be arranged, else open to others.
        if (::geteuid() == 0)
        {
            ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0600), 0);
            ASSERT_EQ (::chown (file.getFullPathName().toRawUTF8(), 65534, 65534), 0);
        }
        else
        {
            ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0666), 0);
        }

        planted.add (file);
    };

    // The copy is taken while the real publisher is open, so it names this process, which stays
    // alive.
    juce::MemoryBlock copyOfALiveSegment;
    {
        SharedFramePublisher real (Channel::spout);
        ASSERT_TRUE (real.open ("Arena - Composition"));
        auto picture = solid (8, 8, 99);
        ASSERT_TRUE (real.publish (picture.data(), 8, 8));
        ASSERT_TRUE (real.getSegmentFile().loadFileAsData (copyOfALiveSegment));
    }

    // A live copy goes under the prefix with sixteen zeros, zeros under sixteen f's, and a live
    // copy under the prefix cut back to its last "-"; then a link to the first is added.
    plant (folder.getChildFile (prefix + "0000000000000000"), copyOfALiveSegment);
    plant (folder.getChildFile (prefix + "ffffffffffffffff"), juce::MemoryBlock (4096, true));
    plant (folder.getChildFile (prefix.upToLastOccurrenceOf ("-", false, false)), copyOfALiveSegment);
    auto link = folder.getChildFile (prefix + "1111111111111111");
    ASSERT_EQ (::symlink (planted[0].getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);

    // The same name without the random part, as segments were once named.
    auto hex = juce::String::toHexString ("Arena - Composition", 19, 0);
    plant (folder.getChildFile ("korvantis-" + juce::String ((int) ::geteuid()) + "-"
                                + juce::SystemStats::getEnvironmentVariable ("KORVANTIS_SHARED_FRAME_SCOPE", {}) + "-spout-" + hex),
           copyOfALiveSegment);
    plant (folder.getChildFile ("korvantis-" + juce::String ((int) ::geteuid()) + "-spout-" + hex), copyOfALiveSegment);

    // None of the planted files makes the name count as registered or lets a reader connect.
    EXPECT_FALSE (SharedFrameReader::isRegistered (Channel::spout, "Arena - Composition"));
    SharedFrameReader early (Channel::spout, "Arena - Composition");
    EXPECT_FALSE (early.connect());

    SharedFramePublisher publisher (Channel::spout);
    // Nor do they stop a publisher from taking the name and delivering frames to a reader.
    ASSERT_TRUE (publisher.open ("Arena - Composition"));
    auto picture = solid (4, 4, 5);
    ASSERT_TRUE (publisher.publish (picture.data(), 4, 4));

    SharedFrameReader reader (Channel::spout, "Arena - Composition");
    SharedFrame::Frame frame;
    ASSERT_TRUE (reader.readFrame (frame));
    EXPECT_EQ (frame.rgba, picture);
    // The publisher counts the one connected reader.
    EXPECT_EQ (publisher.getNumConnectedReaders(), 1);
    reader.disconnect();
    publisher.close();

    // Nothing planted was touched.
    for (auto& file : planted)
        EXPECT_TRUE (file.existsAsFile()) << file.getFullPathName();

    // The link must still be a link afterwards.
    EXPECT_TRUE (link.isSymbolicLink());
    link.deleteFile();

    for (auto& file : planted)
        file.deleteFile();
}

TEST_F (SharedFrameTest, ADeadPublishersNameIsFreeEvenWhenItsProcessIdWasReused)
{
    // A publisher that died without closing...
    auto pid = ::fork();
    ASSERT_GE (pid, 0);

    if (pid == 0)
    {
        SharedFramePublisher publisher (Channel::spout);
        std::_Exit (publisher.open ("reused") ? 0 : 1);
    }

    int status = 0;
    ASSERT_EQ (::waitpid (pid, &status, 0), pid);
    ASSERT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0);
    auto left = segmentFiles (Channel::spout, "reused");
    ASSERT_EQ (left.size(), 1);

    // ...whose process id now belongs to a live process (here: our parent).
    auto liveProcess = (std::int32_t) ::getppid();
    auto fd = ::open (left[0].getFullPathName().toRawUTF8(), O_RDWR);
    ASSERT_GE (fd, 0);
    // Writes the parent's pid as a 32-bit value at byte 8 of the segment, the place the test
    // treats as the publisher's process id, so that id now names a live process.
    ASSERT_EQ (::pwrite (fd, &liveProcess, sizeof (liveProcess), 8), (ssize_t) sizeof (liveProcess));
    ::close (fd);

    // The name must still count as free and be taken over, leaving only the new segment.
    EXPECT_FALSE (SharedFrameReader::isRegistered (Channel::spout, "reused"));
    SharedFramePublisher publisher (Channel::spout);
    EXPECT_TRUE (publisher.open ("reused"));
    EXPECT_EQ (segmentFiles (Channel::spout, "reused"), juce::Array<juce::File> { publisher.getSegmentFile() });
}

TEST_F (SharedFrameTest, FramesAreAtMost8192PixelsASide)
{
    SharedFramePublisher publisher (Channel::spout);
    ASSERT_TRUE (publisher.open ("wide"));

    // One row of 8193 pixels, 32772 bytes, serves both the too-wide and the too-tall try; 8192
    // pixels a side is accepted.
    std::vector<std::uint8_t> row ((size_t) 8193 * 4, 1);
    EXPECT_FALSE (publisher.publish (row.data(), 8193, 1));
    EXPECT_FALSE (publisher.publish (row.data(), 1, 8193));
    EXPECT_TRUE (publisher.publish (row.data(), 8192, 1));

    SharedFrameReader reader (Channel::spout, "wide");
    SharedFrame::Frame frame;
    ASSERT_TRUE (reader.readFrame (frame));
    EXPECT_EQ (frame.width, 8192);
}
