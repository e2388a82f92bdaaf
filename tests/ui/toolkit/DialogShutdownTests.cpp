#include "tests/support/ChildProgram.h"

#include <gtest/gtest.h>

// A program quit with dialogs open ends cleanly: the dialogs leave the desktop
// before the framework's desktop and modal manager are deleted, without a crash
// or a leak.
TEST (DialogShutdown, QuittingWithDialogsOpenEndsCleanly)
{
    const auto home = juce::File::createTempFile ("home");
    home.createDirectory();

    ChildProgram child (juce::String (KORV_TEST_TOOLS_DIR) + "/DialogsOpenAtExit", {}, home);
    const auto exitCode = child.waitForExit (20000);
    const auto output = child.getOutput();
    home.deleteRecursively();

    EXPECT_EQ (exitCode, 0) << output;
    EXPECT_TRUE (output.contains ("dialogs open at shutdown: 2")) << output;
    EXPECT_FALSE (output.contains ("Leaked objects")) << output;
}
