#include "app/SafeFileWriter.h"

#include <gtest/gtest.h>

TEST (SafeFileWriter, KnowsItsOwnTemporaryFilesByName)
{
    struct Case { const char* name; const char* target; bool matches; };
    const Case cases[] {
        { ".verts_temp1f0c9a2b.dat",              "verts.dat",                       true },
        { ".verts_temp1f0c9a2b.dat",              "",                                true },
        { ".verts_tempffffff_2.dat",              "verts.dat",                       true },   // a count added to a taken name
        { ".verts_temp1f(3).dat",                 "verts.dat",                       true },
        { ".show a_temp7.korv",                   "show a.korv",                     true },
        { ".show.v2_temp7ab.korv",                "show.v2.korv",                    true },
        { ".Arena ROI_temp12.xml",                "",                                true },
        { ".verts_temp1f0c9a2b.dat",              "preferences.xml",                 false },
        { ".verts_temp1f0c9a2b.xml",              "verts.dat",                       false },  // another extension
        { "verts_temp1f0c9a2b.dat",               "",                                false },  // not hidden
        { ".verts.dat",                           "",                                false },
        { ".verts_temp.dat",                      "",                                false },  // no number
        { ".verts_tempered.dat",                  "",                                false },
        { ".verts_backup1.dat",                   "",                                false },
        { "._temp12.dat",                         "",                                false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + " / " + c.target);
        EXPECT_EQ (isTemporaryFileName (c.name, c.target), c.matches);
    }
}

TEST (SafeFileWriter, RemovesOnlyStaleTemporaryFilesOfItsTargets)
{
    auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getNonexistentChildFile ("leftovers", {}, false);
    folder.createDirectory();

    auto make = [&] (const char* name, int minutesOld)
    {
        auto f = folder.getChildFile (name);
        f.replaceWithText ("x");
        f.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::minutes (minutesOld));
        return f;
    };

    auto staleVerts = make (".verts_temp1f0c9a2b.dat", 60);
    auto stalePreferences = make (".preferences_temp2.xml", 60);
    auto fresh = make (".verts_temp3.dat", 0);
    auto target = make ("verts.dat", 60);
    auto other = make (".verts_backup.dat", 60);
    folder.getChildFile (".verts_temp4.dat").createDirectory();

    EXPECT_EQ (removeStaleTemporaryFiles (folder.getChildFile ("verts.dat"), juce::RelativeTime::minutes (1)), 1);
    EXPECT_FALSE (staleVerts.exists());
    EXPECT_TRUE (stalePreferences.exists());

    EXPECT_EQ (removeStaleTemporaryFilesIn (folder, juce::RelativeTime::minutes (1)), 1);
    EXPECT_FALSE (stalePreferences.exists());
    EXPECT_TRUE (fresh.exists());
    EXPECT_TRUE (target.exists());
    EXPECT_TRUE (other.exists());
    EXPECT_TRUE (folder.getChildFile (".verts_temp4.dat").isDirectory());

    folder.deleteRecursively();
}
