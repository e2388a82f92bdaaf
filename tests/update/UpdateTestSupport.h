#pragma once

#include "platform/SignedInstallerVerifier.h"
#include "tests/support/InstallerSigningKey.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/ui/toolkit/DialogTestSupport.h"
#include "update/Updater.h"

#include <mutex>

namespace UpdateTest
{
    using ToolkitTest::pump;
    using ToolkitTest::pumpUntil;

    const juce::String publisher ("Velmor");
    const juce::String overviewPath ("/updates/1/overview.xml");
    const juce::String statusMessagePath ("/updates/cutemessages.php");
    const juce::String archivePath ("/files/korvantis-1.6.0.zip");

    // A script that, when it really runs, leaves a file named "installed" next to itself.
    const juce::String installerScript ("#!/bin/sh\ntouch \"$(dirname \"$0\")/installed\"\nexit 0\n");

    inline juce::String overviewXml (const juce::String& version, const juce::String& notes = "New things.",
                                      const juce::String& downloadUrl = {})
    {
        return "<data>\n"
               "  <release version=\"1.0.0\"><body>Old</body></release>\n"
               "  <release version=\"" + version + "\" latest=\"true\">"
               "<body>" + notes + "</body>"
               "<file os=\"mac\">https://127.0.0.1/mac.zip</file>"
               "<file os=\"windows\">" + downloadUrl + "</file>"
               "</release>\n"
               "</data>\n";
    }

    struct ZipEntry
    {
        juce::String name;
        juce::MemoryBlock content;
    };

    inline juce::MemoryBlock makeZip (const std::vector<ZipEntry>& entries)
    {
        juce::ZipFile::Builder builder;

        // Stored, not compressed, so an archive is as large as its content.
        for (auto& entry : entries)
            builder.addEntry (new juce::MemoryInputStream (entry.content, true), 0, entry.name, juce::Time::getCurrentTime());

        juce::MemoryOutputStream out;
        builder.writeToStream (out, nullptr);
        return out.getMemoryBlock();
    }

    inline juce::MemoryBlock bytesOf (const juce::String& text)
    {
        return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
    }

    // Records what it was asked to start (and the bytes it found there) instead of starting it.
    struct RecordingLauncher final : platform::InstallerLauncher
    {
        bool launch (const juce::File& installer) override
        {
            const std::lock_guard<std::mutex> guard (lock);
            launched.push_back (installer);
            juce::MemoryBlock content;
            installer.loadFileAsData (content);
            contents.push_back (content);
            return succeeds;
        }

        std::vector<juce::File> getLaunched() const
        {
            const std::lock_guard<std::mutex> guard (lock);
            return launched;
        }

        void clear()
        {
            const std::lock_guard<std::mutex> guard (lock);
            launched.clear();
            contents.clear();
        }

        bool succeeds = true;
        mutable std::mutex lock;
        std::vector<juce::File> launched;
        std::vector<juce::MemoryBlock> contents;
    };

    // A local update service, a signing key the verifier trusts, a recording
    // launcher and a counted quit request.
    struct UpdateFixture : ToolkitTest::DialogTest
    {
        LocalHttpServer server;
        InstallerSigningKey key;
        platform::SignedInstallerVerifier verifier { key.getPublicKey() };
        RecordingLauncher launcher;
        std::shared_ptr<std::vector<juce::String>> events = std::make_shared<std::vector<juce::String>>();

        void SetUp() override
        {
            DialogTest::SetUp();
            ASSERT_TRUE (UpdateSettings::useLocalServiceForTesting (server.getBaseUrl()));
        }

        void TearDown() override
        {
            DialogTest::TearDown();
            UpdateSettings::useLocalServiceForTesting ({});
        }

        static juce::File downloads()
        {
            return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Downloads");
        }

        DownloadAndInstallThread::Environment environment()
        {
            DownloadAndInstallThread::Environment env;
            env.verifier = &verifier;
            env.launcher = &launcher;
            env.requestQuit = [recorded = events] { recorded->push_back ("quit"); };
            env.downloadFolder = downloads();
            env.publisher = publisher;
            return env;
        }

        int quitRequests() const
        {
            return (int) std::count (events->begin(), events->end(), "quit");
        }

        // The signed installer first, then some data that makes the archive
        // take several chunks to arrive.
        juce::MemoryBlock signedArchive (const juce::String& entryName = "setup")
        {
            juce::MemoryBlock data (40000);
            juce::Random random (42);
            random.fillBitsRandomly (data.getData(), data.getSize());

            return makeZip ({ { entryName, key.sign (installerScript, publisher) },
                              { "readme.txt", bytesOf ("Thanks") },
                              { "data/sounds.bin", data } });
        }

        // Everything below the Downloads folder, by path relative to it.
        static juce::StringArray downloadsContent()
        {
            juce::StringArray names;

            for (auto& entry : juce::RangedDirectoryIterator (downloads(), true, "*", juce::File::findFilesAndDirectories))
                names.add (entry.getFile().getRelativePathFrom (downloads()));

            names.sort (false);
            return names;
        }
    };
}
