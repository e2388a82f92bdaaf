/*
 * Checks how a launch's command-line text is read. parse decides between preview-only mode and a
 * document, forHandOver turns what a second launch passes on into an absolute path, and
 * documentFrom opens only an existing absolute file. Preview-only is expected only for the exact
 * unquoted word, and a document only for a file that exists.
 */
#include <gtest/gtest.h>

#include "app/StartupCommandLine.h"

TEST (StartupCommandLine, DecidesModeAndDocument)
{
    auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("cmdline-case");
    folder.createDirectory();
    auto spaced = folder.getChildFile ("a b.korv");
    spaced.create();
    auto previewNamed = folder.getChildFile ("-preview");
    previewNamed.create();

    struct Case { juce::String text; bool previewOnly; juce::File document; };

    // Quotes, a second word or another letter case all turn preview-only off. A folder or a
    // missing file gives no document, while the path with a space is found with or without quotes.
    const Case cases[] = {
        { "-preview", true, {} },
        { "\"-preview\"", false, {} },
        { "-preview x", false, {} },
        { "-Preview", false, {} },
        { "", false, {} },
        { "\"" + spaced.getFullPathName() + "\"", false, spaced },
        { spaced.getFullPathName(), false, spaced },
        { folder.getFullPathName(), false, {} },
        { folder.getChildFile ("missing.korv").getFullPathName(), false, {} },
    };

    // Each case's text is streamed after a failed expectation, so the failing input is named.
    for (auto& c : cases)
    {
        auto parsed = StartupCommandLine::parse (c.text);
        EXPECT_EQ (parsed.previewOnly, c.previewOnly) << c.text;
        EXPECT_EQ (parsed.document, c.document) << c.text;
    }

    // A second launch never means preview-only: "-preview" is only a (missing) path.
    EXPECT_EQ (StartupCommandLine::documentFrom ("-preview"), juce::File());
    folder.deleteRecursively();
}

TEST (StartupCommandLine, ASecondLaunchHandsOverAnAbsolutePathAndOnlyAbsolutePathsAreOpened)
{
    auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("handover-case");
    auto show = folder.getChildFile ("shows/a b.korv");
    show.create();
    auto previousFolder = juce::File::getCurrentWorkingDirectory();
    // The relative cases below resolve against this folder, so it is made the working directory
    // until the end of the test, where the previous one is put back.
    folder.setAsCurrentWorkingDirectory();

    struct Case { juce::String text, handedOver; };

    // Quotes are dropped and "." and ".." are folded away. A missing file is still made absolute,
    // while "-preview" and the empty text pass through unchanged.
    const Case cases[] = {
        { "\"shows/a b.korv\"", show.getFullPathName() },
        { "shows/a b.korv", show.getFullPathName() },
        { "./shows/../shows/a b.korv", show.getFullPathName() },
        { show.getFullPathName(), show.getFullPathName() },
        { "missing.korv", folder.getChildFile ("missing.korv").getFullPathName() },
        { "-preview", "-preview" },
        { "", "" },
    };

    for (auto& c : cases)
        EXPECT_EQ (StartupCommandLine::forHandOver (c.text), c.handedOver) << c.text;

    // The running instance never resolves a relative path against its own folder.
    EXPECT_EQ (StartupCommandLine::documentFrom ("shows/a b.korv"), juce::File());
    // The same relative text names the show only once it has been made absolute by forHandOver.
    EXPECT_EQ (StartupCommandLine::documentFrom (StartupCommandLine::forHandOver ("shows/a b.korv")), show);
    EXPECT_EQ (StartupCommandLine::documentFrom ("\"" + show.getFullPathName() + "\""), show);

    previousFolder.setAsCurrentWorkingDirectory();
    folder.deleteRecursively();
}
