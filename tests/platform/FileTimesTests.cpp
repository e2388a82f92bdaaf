/*
 * Checks that platform::getLastWriteTimeMs reports a file's modification time in milliseconds, and
 * gives zero for a file that does not exist and for a default juce::File.
 */
#include "platform/FileTimes.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

TEST (FileTimes, LastWriteTimeKeepsMillisecondsAndIsZeroWhenUnreadable)
{
    juce::TemporaryFile temporary;
    auto file = temporary.getFile();
    file.replaceWithText ("x");

    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = 1700000000;
    times[0].tv_nsec = times[1].tv_nsec = 123456789;
    ASSERT_EQ (::utimensat (AT_FDCWD, file.getFullPathName().toRawUTF8(), times, 0), 0);

    // The nanoseconds set above hold 123 whole milliseconds, so 1700000000 s × 1000 + 123 =
    // 1700000000123.
    EXPECT_EQ (platform::getLastWriteTimeMs (file), 1700000000123);
    EXPECT_EQ (platform::getLastWriteTimeMs (file.getSiblingFile ("missing-file")), 0);
    EXPECT_EQ (platform::getLastWriteTimeMs (juce::File()), 0);
}
