#include "platform/NdiSend.h"
#include "platform/SharedFrame.h"
#include "tests/resolume/PreviewTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace platform;
using SharedFrame::Channel;

namespace
{
    class SharedFrameTest : public ::testing::Test
    {
    protected:
        void SetUp() override    { PreviewTestSupport::useOwnSenderScope(); }

        static juce::File segmentFile (Channel channel, const juce::String& name)
        {
            return juce::File ("/dev/shm" + SharedFrame::segmentNameFor (channel, name));
        }
    };

    std::vector<std::uint8_t> solid (int w, int h, std::uint8_t r)
    {
        std::vector<std::uint8_t> rgba ((size_t) (w * h * 4), 0);
        for (size_t i = 0; i < rgba.size(); i += 4) { rgba[i] = r; rgba[i + 3] = 255; }
        return rgba;
    }
}

TEST_F (SharedFrameTest, FramesTravelWholeWithTheirSizeAndOnlyTheOwnerMayOpenThem)
{
    SharedFramePublisher publisher (Channel::spout);
    ASSERT_TRUE (publisher.open ("Arena - Composition"));

    struct stat info {};
    ASSERT_EQ (::stat (segmentFile (Channel::spout, "Arena - Composition").getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0600u);
    EXPECT_EQ (info.st_uid, ::geteuid());

    SharedFrameReader reader (Channel::spout, "Arena - Composition");
    int w = -1, h = -1;
    ASSERT_TRUE (reader.readSize (w, h));
    EXPECT_EQ (w, 0); // registered, nothing sent yet
    SharedFrame::Frame frame;
    EXPECT_FALSE (reader.readFrame (frame));
    EXPECT_EQ (reader.readCounter(), 0u);

    // Rows arrive in order, and a larger frame grows the segment.
    std::vector<std::uint8_t> rows (3 * 2 * 4);
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = (std::uint8_t) i;
    ASSERT_TRUE (publisher.publish (rows.data(), 3, 2));
    EXPECT_EQ (reader.readCounter(), 1u);
    ASSERT_TRUE (reader.readFrame (frame));
    EXPECT_EQ (frame.rgba, rows);
    EXPECT_EQ (frame.counter, 1u);

    auto big = solid (640, 480, 200);
    ASSERT_TRUE (publisher.publish (big.data(), 640, 480));
    ASSERT_TRUE (reader.readFrame (frame));
    EXPECT_EQ (frame.width, 640);
    EXPECT_EQ (frame.rgba, big);
    EXPECT_EQ (frame.counter, 2u);
    EXPECT_EQ (reader.readCounter(), 2u);

    // Opened up to others, the segment is no longer trusted.
    ASSERT_EQ (::chmod (segmentFile (Channel::spout, "Arena - Composition").getFullPathName().toRawUTF8(), 0644), 0);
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

    ASSERT_EQ (::truncate (segmentFile (Channel::spout, "cut").getFullPathName().toRawUTF8(), 1024), 0);
    SharedFrameReader reader (Channel::spout, "cut");
    SharedFrame::Frame frame;
    EXPECT_FALSE (reader.connect());
    EXPECT_FALSE (reader.readFrame (frame));
}

TEST_F (SharedFrameTest, ANameIsHeldByOneLivePublisherAndFreedWhenItGoesOrDies)
{
    SharedFramePublisher first (Channel::spout), second (Channel::spout);
    ASSERT_TRUE (first.open ("name"));
    EXPECT_FALSE (second.open ("name"));
    EXPECT_TRUE (SharedFrameReader::isRegistered (Channel::spout, "name"));
    EXPECT_FALSE (SharedFrameReader::isRegistered (Channel::ndi, "name"));

    first.close();
    EXPECT_FALSE (SharedFrameReader::isRegistered (Channel::spout, "name"));
    EXPECT_TRUE (second.open ("name"));
    second.close();

    // A publisher killed without closing leaves its segment behind; it is taken over.
    juce::ChildProcess tool;
    ASSERT_TRUE (tool.start (juce::StringArray { PreviewTestSupport::toolPath ("PublishTestPattern").getFullPathName(),
                                                 "--name", "name", "--size", "8x8" }));
    ASSERT_TRUE (PreviewTestSupport::pumpUntil ([] { return SharedFrameReader::isRegistered (Channel::spout, "name"); }));
    EXPECT_FALSE (second.open ("name"));
    tool.kill();
    tool.waitForProcessToFinish (3000);
    EXPECT_TRUE (segmentFile (Channel::spout, "name").exists());
    EXPECT_TRUE (second.open ("name"));
    second.close();
    EXPECT_FALSE (segmentFile (Channel::spout, "name").exists());

    EXPECT_FALSE (second.open (""));
    EXPECT_FALSE (second.open (juce::String::repeatedString ("x", SharedFrame::maxNameBytes + 1)));
}

TEST_F (SharedFrameTest, NdiSourcesCountLocalReadersAsConnectionsAndDeliverTheirFrames)
{
    NDIlib_send_create_t settings;
    EXPECT_EQ (NDIlib_send_create (&settings), nullptr); // no name
    EXPECT_EQ (NDIlib_send_create (nullptr), nullptr);

    settings.p_ndi_name = "Korvantis - Preview";
    auto sender = NDIlib_send_create (&settings);
    ASSERT_NE (sender, nullptr);
    EXPECT_EQ (NDIlib_send_create (&settings), nullptr); // the name is taken
    EXPECT_EQ (NDIlib_send_get_no_connections (sender, 1), 0);

    {
        SharedFrameReader reader (Channel::ndi, "Korvantis - Preview");
        ASSERT_TRUE (reader.connect());
        EXPECT_EQ (NDIlib_send_get_no_connections (sender, 1), 1);

        auto picture = solid (4, 2, 9);
        NDIlib_video_frame_v2_t frame;
        frame.xres = 4;
        frame.yres = 2;
        frame.p_data = picture.data();
        NDIlib_send_send_video_v2 (sender, &frame);

        SharedFrame::Frame received;
        ASSERT_TRUE (reader.readFrame (received));
        EXPECT_EQ (received.rgba, picture);
        EXPECT_EQ (received.frameRateN, 30000);
        EXPECT_EQ (received.frameRateD, 1001);
        EXPECT_EQ (received.fourCC, (std::uint32_t) NDIlib_FourCC_video_type_RGBA);
    }

    EXPECT_EQ (NDIlib_send_get_no_connections (sender, 1), 0);
    NDIlib_send_destroy (sender);
    EXPECT_FALSE (SharedFrameReader::isRegistered (Channel::ndi, "Korvantis - Preview"));
    NDIlib_send_destroy (nullptr);
}
