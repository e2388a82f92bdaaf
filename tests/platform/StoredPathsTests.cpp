/*
 * Checks that fileFromStoredPath keeps only absolute POSIX paths. Windows drive and network paths,
 * relative paths and a leading tilde all yield an empty path.
 */
#include "platform/StoredPaths.h"

#include <gtest/gtest.h>

TEST (StoredPaths, OnlyFullPathsOfThisSystemNameAFile)
{
    struct Case { const char* text; const char* expected; };
    const Case cases[] {
        { "/home/user/stage.png",            "/home/user/stage.png" },
        { "",                                "" },
        { "C:\\Users\\me\\stage.png",        "" },    // written on Windows
        { "C:/Users/me/stage.png",           "" },
        { "\\\\server\\share\\stage.png",    "" },
        { "stage.png",                       "" },    // relative: not against the working folder
        { "../stage.png",                    "" },
        { "~/stage.png",                     "" },
    };

    for (auto& c : cases)
    {
        // Labels any failing expectation with the stored text it came from.
        SCOPED_TRACE (c.text);
        EXPECT_EQ (platform::fileFromStoredPath (c.text).getFullPathName(), juce::String (c.expected));
    }
}
