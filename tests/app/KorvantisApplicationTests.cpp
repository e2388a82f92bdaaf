#include <gtest/gtest.h>

#include "support/ChildProgram.h"

#include <csignal>

namespace
{
    juce::File makeHome()
    {
        return juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                   .getNonexistentChildFile ("korvantis-app-home", {}, false);
    }

    juce::File preferencesIn (const juce::File& home)
    {
        return home.getChildFile ("Documents/Korvantis/preferences/preferences.xml");
    }

    juce::String lastUsedIn (const juce::File& home)
    {
        auto xml = juce::XmlDocument::parse (preferencesIn (home));

        if (xml == nullptr)
            return {};

        if (auto* last = xml->getChildByName ("lastusedfile"))
            return last->getStringAttribute ("fullpathname");

        return {};
    }

    juce::File socketIn (const juce::File& home)   { return home.getChildFile (".korvantis/instance.sock"); }
}

TEST (KorvantisApplication, StartsShowsItsFolderAndQuitsCleanly)
{
    auto home = makeHome();
    {
        ChildProgram app (KORV_APP_PATH, {}, home);
        ASSERT_TRUE (waitUntil ([&] { return socketIn (home).exists(); }, 20000)) << app.getOutput();
        EXPECT_TRUE (waitUntil ([&] { return lastUsedIn (home).endsWith ("Untitled Korvantis Document.korv"); }, 20000));

        app.sendSignal (SIGINT);
        EXPECT_EQ (app.waitForExit (20000), 0) << app.getOutput();
        EXPECT_FALSE (app.getOutput().contains ("Leaked objects")) << app.getOutput();
        EXPECT_FALSE (socketIn (home).exists());
    }
    home.deleteRecursively();
}

TEST (KorvantisApplication, OpensADocumentNamedOnTheCommandLineAndByASecondLaunch)
{
    auto home = makeHome();
    auto showA = home.getChildFile ("shows/show a.korv");
    auto showB = home.getChildFile ("shows/show b.korv");
    showA.create();
    showA.replaceWithText ("<Korvantis version=\"1.5.3\"/>");
    showB.replaceWithText ("<Korvantis version=\"1.5.3\"/>");
    {
        ChildProgram first (KORV_APP_PATH, { "\"" + showA.getFullPathName() + "\"" }, home);
        ASSERT_TRUE (waitUntil ([&] { return socketIn (home).exists(); }, 20000)) << first.getOutput();
        EXPECT_TRUE (waitUntil ([&] { return lastUsedIn (home) == showA.getFullPathName(); }, 5000));

        ChildProgram second (KORV_APP_PATH, { showB.getFullPathName() }, home);
        EXPECT_EQ (second.waitForExit (20000), 0) << second.getOutput();
        EXPECT_TRUE (waitUntil ([&] { return lastUsedIn (home) == showB.getFullPathName(); }, 5000));
        EXPECT_TRUE (first.isRunning());

        first.sendSignal (SIGINT);
        EXPECT_EQ (first.waitForExit (20000), 0) << first.getOutput();
    }
    home.deleteRecursively();
}
