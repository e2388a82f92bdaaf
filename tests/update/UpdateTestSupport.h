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
    using MessageLoop::pumpUntil;
    using MessageLoop::handleMessagesPostedSoFar;

    // What the user reads, spelled out here rather than taken from the code,
    // so a wrong text fails.
    namespace Texts
    {
        const juce::String couldNotGetInfo ("I couldn't get the latest update info...");
        const juce::String noLatestRelease ("There doesn't seem to be any latest version available. Like, at all...");
        const juce::String upToDate ("You're running the latest version... ");
        const juce::String downloadFailed ("The download failed. Are you still connected to the Internet?");
        const juce::String notAValidFile ("The downloaded file was not a valid Korvantis file.");
        const juce::String notRestarted ("Couldn't restart the application");
        const juce::String cancelled ("You cancelled the update...");
    }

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
        // The entries outlive the builder, so their bytes are read in place
        // (a copy of an empty block would copy from a null pointer).
        for (auto& entry : entries)
            builder.addEntry (new juce::MemoryInputStream (entry.content, false), 0, entry.name, juce::Time::getCurrentTime());

        juce::MemoryOutputStream out;
        builder.writeToStream (out, nullptr);
        return out.getMemoryBlock();
    }

    inline juce::MemoryBlock bytesOf (const juce::String& text)
    {
        return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
    }

    struct RawZipEntry
    {
        std::string name;           // the bytes stored, whatever they are
        juce::MemoryBlock content;
    };

    // An archive written byte by byte: stored entries whose names are the
    // bytes given, with no flag that says they are UTF-8.
    inline juce::MemoryBlock makeRawZip (const std::vector<RawZipEntry>& entries)
    {
        auto crc32 = [] (const juce::MemoryBlock& data)
        {
            juce::uint32 crc = 0xffffffffu;

            for (size_t i = 0; i < data.getSize(); ++i)
            {
                crc ^= (juce::uint8) data[i];

                for (int bit = 0; bit < 8; ++bit)
                    crc = (crc & 1) != 0 ? 0xedb88320u ^ (crc >> 1) : crc >> 1;
            }

            return crc ^ 0xffffffffu;
        };

        juce::MemoryOutputStream out, directory;

        for (auto& entry : entries)
        {
            const auto offset = (int) out.getPosition();
            const auto crc = (int) crc32 (entry.content);
            const auto size = (int) entry.content.getSize();
            const auto nameLength = (short) entry.name.size();

            out.writeInt (0x04034b50);
            for (short value : { 10, 0, 0, 0, 0x21 })     // version, flags, stored, time, date
                out.writeShort (value);
            for (int value : { crc, size, size })
                out.writeInt (value);
            out.writeShort (nameLength);
            out.writeShort (0);
            out.write (entry.name.data(), entry.name.size());
            out << entry.content;

            directory.writeInt (0x02014b50);
            for (short value : { 20, 10, 0, 0, 0, 0x21 })  // made by, version, flags, stored, time, date
                directory.writeShort (value);
            for (int value : { crc, size, size })
                directory.writeInt (value);
            for (short value : { nameLength, (short) 0, (short) 0, (short) 0, (short) 0 })
                directory.writeShort (value);
            directory.writeInt (0);                        // external attributes: a plain file
            directory.writeInt (offset);
            directory.write (entry.name.data(), entry.name.size());
        }

        const auto directoryOffset = (int) out.getPosition();
        out << directory.getMemoryBlock();
        out.writeInt (0x06054b50);
        for (short value : { (short) 0, (short) 0, (short) entries.size(), (short) entries.size() })
            out.writeShort (value);
        out.writeInt ((int) directory.getDataSize());
        out.writeInt (directoryOffset);
        out.writeShort (0);
        return out.getMemoryBlock();
    }

    inline bool isIdle (Updater& updater)
    {
        return ! updater.getVersionChecker().isThreadRunning()
            && ! updater.getWebRequest().isThreadRunning()
            && ! updater.getDownloadAndInstallThread().isThreadRunning();
    }

    // Lets the Updater's threads end and everything they posted be handled,
    // and what that handling posted or started in turn (a check's result
    // starts the status message request, whose reply posts the dialog).
    inline bool settle (Updater& updater)
    {
        for (int round = 0; round < 4; ++round)
            if (! pumpUntil ([&updater] { return isIdle (updater); }) || ! handleMessagesPostedSoFar())
                return false;

        return true;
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

            // What an earlier test in this process left: started installers,
            // a skipped version.
            downloads().deleteRecursively();
            PreferencesHandler().setSkippedVersion ({});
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
