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
