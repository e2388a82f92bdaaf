#include "platform/WindowImageMemory.h"
#include "support/MessageLoop.h"
#include "support/SharedMemorySegments.h"
#include "support/X11Probe.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

using platform::WindowImageMemory;

// The system's own call, which the program's shmat() wraps.
extern "C" void* __real_shmat (int segment, const void* address, int flags);

namespace
{
    // How the framework asks for the segment of a window's image.
    constexpr int imageSegmentFlags = IPC_CREAT | 0777;

    // A segment made by the test, removed again when it goes.
    struct Segment
    {
        explicit Segment (std::size_t size, int flags = imageSegmentFlags) : id (shmget (IPC_PRIVATE, size, flags)) {}

        ~Segment()
        {
            for (auto* a : attachments)
                shmdt (a);

            shmctl (id, IPC_RMID, nullptr);
        }

        // As the program attaches segments, or as the system alone does.
        char* attach (int flags = 0, bool bySystemAlone = false)
        {
            auto* a = bySystemAlone ? __real_shmat (id, nullptr, flags) : shmat (id, nullptr, flags);

            if (a == reinterpret_cast<void*> (-1))
                return nullptr;

            attachments.push_back (a);
            return static_cast<char*> (a);
        }

        int id;
        std::vector<void*> attachments;
    };

    // Every test leaves nothing made ahead for the next.
    struct WindowImageMemoryTest : ::testing::Test
    {
        void TearDown() override    { WindowImageMemory::discardPrepared(); }
    };

    constexpr int mib = 1 << 20;
}

TEST_F (WindowImageMemoryTest, TheSizeIsThatOfTheFrameworksImageOfAWindow)
{
    struct Case { int width, height; std::size_t bytes; };

    for (auto c : { Case { 1920, 1080, 1920u * 4 * 1088 }, Case { 320, 224, 320u * 4 * 224 },
                    Case { 1, 1, 32u * 4 * 32 }, Case { 0, 0, 0 } })
        EXPECT_EQ (WindowImageMemory::bytesForWindow (c.width, c.height), c.bytes) << c.width << " x " << c.height;
}

TEST_F (WindowImageMemoryTest, TheSegmentMadeAheadIsTheFirstOfItsSizeAskedForInMemoryAlready)
{
    const auto bytes = WindowImageMemory::bytesForWindow (640, 480);
    WindowImageMemory::prepare (bytes);

    // A request of that size made otherwise than the framework makes it is
    // not the image's: it gets a segment of its own.
    Segment otherFlags (bytes, IPC_CREAT | 0600);
    Segment otherSize (bytes / 2), first (bytes), second (bytes);
    ASSERT_GE (otherFlags.id, 0);
    ASSERT_GE (first.id, 0);
    ASSERT_GE (second.id, 0);
    ASSERT_GE (otherSize.id, 0);

    auto madeAhead = SharedMemorySegments::find (first.id);
    ASSERT_EQ (madeAhead.id, first.id);
    EXPECT_EQ (madeAhead.size, bytes);
    EXPECT_EQ (madeAhead.resident, bytes) << "the segment was not brought in ahead";
    EXPECT_EQ (madeAhead.perms & 0777, 0777) << "an X server reached over TCP cannot attach it";
    EXPECT_EQ (madeAhead.attachments, 1) << "not attached ahead";

    for (auto* fresh : { &otherFlags, &otherSize, &second })
    {
        auto made = SharedMemorySegments::find (fresh->id);
        ASSERT_EQ (made.id, fresh->id);
        EXPECT_EQ (made.attachments, 0) << "the segment made ahead was handed out twice, or to another size";
    }

    // Attached, it is the memory brought in ahead: no second attachment.
    auto* memory = first.attach();
    ASSERT_NE (memory, nullptr);
    EXPECT_EQ (SharedMemorySegments::find (first.id).attachments, 1);
    EXPECT_EQ (memory[0], 0);
    EXPECT_EQ (memory[bytes - 1], 0);
    std::memset (memory, 0x5a, bytes);

    // Once the framework attached it, it is the framework's: not taken away.
    WindowImageMemory::discardPrepared();
    EXPECT_EQ (memory[bytes / 2], 0x5a);
    EXPECT_EQ (SharedMemorySegments::find (first.id).attachments, 1);
}

TEST_F (WindowImageMemoryTest, ASegmentMadeAheadThatNobodyTookGoesWhenDiscarded)
{
    const auto segmentsBefore = SharedMemorySegments::of (getpid()).size();
    const auto bytes = WindowImageMemory::bytesForWindow (800, 600);
    WindowImageMemory::prepare (bytes);

    Segment otherSize (bytes + 4096);
    ASSERT_GE (otherSize.id, 0);

    WindowImageMemory::discardPrepared();
    EXPECT_EQ (SharedMemorySegments::of (getpid()).size(), segmentsBefore + 1) << "the segment made ahead outlived its discarding";

    // Nothing made ahead is handed out any more.
    Segment later (bytes);
    ASSERT_EQ (SharedMemorySegments::find (later.id).id, later.id);
    EXPECT_EQ (SharedMemorySegments::find (later.id).attachments, 0);
}

TEST_F (WindowImageMemoryTest, ALargeSegmentIsBroughtInAsAttachedWithoutChangingIt)
{
    const std::size_t bytes = 4 * mib;
    const auto pageSize = (std::size_t) sysconf (_SC_PAGESIZE);

    Segment segment (bytes);
    ASSERT_GE (segment.id, 0);
    auto* writer = segment.attach (0, true);
    ASSERT_NE (writer, nullptr);
    ASSERT_EQ (SharedMemorySegments::find (segment.id).id, segment.id);
    EXPECT_EQ (SharedMemorySegments::find (segment.id).resident, 0u) << "the fixture's segment should start out of memory";

    // Every other page written to, the others never touched.
    for (std::size_t page = 0; page < bytes / pageSize; page += 2)
        std::memset (writer + page * pageSize, (int) (page % 251) + 1, pageSize);

    auto* reader = segment.attach();
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (SharedMemorySegments::find (segment.id).resident, bytes) << "the segment was not brought in as it was attached";

    for (std::size_t page = 0; page < bytes / pageSize; ++page)
    {
        const auto expected = page % 2 == 0 ? (char) ((page % 251) + 1) : (char) 0;
        ASSERT_EQ (reader[page * pageSize], expected) << "page " << page;
        ASSERT_EQ (reader[page * pageSize + pageSize - 1], expected) << "page " << page;
    }

    // Attached only for reading, it is not written to (that would fault).
    auto* readOnly = segment.attach (SHM_RDONLY);
    ASSERT_NE (readOnly, nullptr);
    EXPECT_EQ (readOnly[0], 1);

    // Small ones are left to fill as they are used.
    Segment small (WindowImageMemory::broughtInFrom / 2);
    ASSERT_NE (small.attach(), nullptr);
    ASSERT_EQ (SharedMemorySegments::find (small.id).id, small.id);
    EXPECT_EQ (SharedMemorySegments::find (small.id).resident, 0u);
}

TEST_F (WindowImageMemoryTest, AWindowDrawnIntoTheSegmentMadeAheadShowsOnTheScreen)
{
    X11Probe probe;
    ASSERT_TRUE (probe.isAvailable());

    struct Filled final : juce::Component
    {
        void paint (juce::Graphics& g) override    { g.fillAll (juce::Colours::orange); ++paints; }
        int paints = 0;
    };

    // A size the framework need not round: its image is exactly this size.
    const auto bytes = WindowImageMemory::bytesForWindow (320, 224);
    WindowImageMemory::prepare (bytes);

    Filled window;
    window.setBounds (100, 100, 320, 224);
    window.setOpaque (true);
    window.addToDesktop (0);
    window.setVisible (true);

    auto isOrange = [&]
    {
        auto shown = probe.grab (window.getScreenBounds());
        return shown.isValid() && shown.getPixelAt (10, 10).getARGB() == juce::Colours::orange.getARGB()
               && shown.getPixelAt (310, 214).getARGB() == juce::Colours::orange.getARGB();
    };

    ASSERT_TRUE (MessageLoop::pumpUntil ([&] { return window.paints > 0 && isOrange(); })) << "the window did not show what it drew";

    // Its image took the segment made ahead (this user's only), not one of
    // its own: discarded, the segment made ahead stays all the same.
    WindowImageMemory::discardPrepared();
    int imagesOfThatSize = 0;

    for (auto& s : SharedMemorySegments::of (getpid()))
    {
        if (s.size == bytes)
        {
            ++imagesOfThatSize;
            EXPECT_EQ (s.perms, 01777) << "the window made an image of its own (the one made ahead is marked for removal)";
        }
    }

    EXPECT_EQ (imagesOfThatSize, 1);
}
