#include "tests/support/ChildProgram.h"

#include <gtest/gtest.h>

#include <csignal>

// Every test process runs on an X server of its own, started and ended by
// run-on-private-display. A server that never ends once asked to (stuck in
// its own shutdown on a busy machine) must not keep the test from ending:
// the wrapper ends it and hands on the test's own result.
TEST (PrivateDisplay, AServerThatDoesNotEndKeepsNoTestFromEnding)
{
    // This test process's temporary folder is its own.
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("stuck-server");
    folder.deleteRecursively();
    ASSERT_TRUE (folder.createDirectory());

    const auto pidFile = folder.getChildFile ("server.pid");
    const auto server = folder.getChildFile ("Xvfb");
    ASSERT_TRUE (server.replaceWithText ("#!/bin/sh\n"
                                         "# Names a display, then ignores every request to end.\n"
                                         "trap '' TERM INT HUP\n"
                                         "echo $$ > '" + pidFile.getFullPathName() + "'\n"
                                         "echo 99\n"
                                         "exec sleep 600\n",
                                         false, false, "\n"));
    ASSERT_TRUE (server.setExecutePermission (true));

    const auto wrapper = juce::File (KORV_TEST_FIXTURES_DIR).getSiblingFile ("run-on-private-display");
    const auto path = folder.getFullPathName() + ":" + juce::SystemStats::getEnvironmentVariable ("PATH", {});

    {
        ChildProgram test (wrapper.getFullPathName(), { "sh", "-c", "exit 3" }, folder.getChildFile ("home"), {},
                           { "PATH=" + path });
        EXPECT_EQ (test.waitForExit (40000), 3) << "the test did not end with its own result\n" << test.getOutput();
    }

    const auto serverPid = pidFile.loadFileAsString().trim().getIntValue();
    ASSERT_GT (serverPid, 0) << "the wrapper did not start the server";
    EXPECT_NE (::kill (serverPid, 0), 0) << "the server outlived the test";

    if (serverPid > 0)
        ::kill (serverPid, SIGKILL);

    folder.deleteRecursively();
}
