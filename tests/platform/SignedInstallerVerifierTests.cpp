/*
 * Tests that the verifier accepts an installer only when it is signed with the key the verifier
 * was given and names exactly the expected publisher. It must refuse anything altered, cut short
 * or unsigned, anything that is not a plain file, and any check made with a missing or short key.
 * Each test signs bytes with a fresh key, writes them into a temporary folder, and asks the
 * verifier about that file.
 */
#include "platform/SignedInstallerVerifier.h"
#include "tests/support/InstallerSigningKey.h"

#include <gtest/gtest.h>

using platform::SignedInstallerVerifier;

namespace
{
    const juce::String publisher ("Velmor");

    struct SignedInstallerVerifierTest : ::testing::Test
    {
        // Only its unique name is used; SetUp makes a folder at that path, and TearDown removes it
        // with everything in it.
        juce::TemporaryFile folderName;
        juce::File folder { folderName.getFile() };
        InstallerSigningKey key;
        // This is declared after key, so key already exists when its public key is taken here.
        SignedInstallerVerifier verifier { key.getPublicKey() };

        void SetUp() override      { ASSERT_TRUE (folder.createDirectory().wasOk()); }
        void TearDown() override   { folder.deleteRecursively(); }

        juce::File write (const juce::String& name, const juce::MemoryBlock& content)
        {
            auto file = folder.getChildFile (name);
            EXPECT_TRUE (file.replaceWithData (content.getData(), content.getSize()));
            return file;
        }

        juce::MemoryBlock signedInstaller() const
        {
            return key.sign ("#!/bin/sh\necho installing\nexit 0\n", publisher);
        }
    };

    // The block is taken by copy, so each case gets its own altered bytes and the signed original
    // stays intact. Toggling the lowest bit changes the byte whatever its value. The index must
    // lie inside the block.
    juce::MemoryBlock withByteFlipped (juce::MemoryBlock data, size_t index)
    {
        data[index] = (char) (data[index] ^ 0x01);
        return data;
    }
}

TEST_F (SignedInstallerVerifierTest, AcceptsTheFileSignedByThePublisher)
{
    const auto file = write ("setup", signedInstaller());
    EXPECT_TRUE (verifier.verify (file, publisher));
}

TEST_F (SignedInstallerVerifierTest, RefusesEveryFileItCannotVouchFor)
{
    InstallerSigningKey otherKey;
    const auto good = signedInstaller();
    // The cases assume the signed file is the payload, then a 64-byte signature, then the
    // publisher's name, then ten more bytes ending in a mark. With this six-character publisher,
    // that trailer is 80 bytes.
    const auto payloadSize = good.getSize() - 64 - (size_t) publisher.length() - 2 - 8;

    juce::MemoryBlock cut (good.getData(), good.getSize() - 1);
    juce::MemoryBlock unsigned_ ("#!/bin/sh\nexit 0\n", 17);

    // Offset payloadSize + 10 falls inside the signature, payloadSize + 64 on the publisher's
    // first byte, and the last byte on the mark. The rest are a file with no trailer, another key,
    // a trailer without its payload, a longer publisher name and an empty file.
    const std::vector<std::pair<const char*, juce::MemoryBlock>> cases {
        { "unsigned",            unsigned_ },
        { "other key",           otherKey.sign ("#!/bin/sh\necho installing\nexit 0\n", publisher) },
        { "payload changed",     withByteFlipped (good, 3) },
        { "signature changed",   withByteFlipped (good, payloadSize + 10) },
        { "publisher changed",   withByteFlipped (good, payloadSize + 64) },
        { "mark changed",        withByteFlipped (good, good.getSize() - 1) },
        { "trailer cut",         cut },
        { "signed by another",   key.sign ("#!/bin/sh\nexit 0\n", "Velmor Ltd") },
        { "empty",               juce::MemoryBlock() },
        { "trailer only",        juce::MemoryBlock (static_cast<const char*> (good.getData()) + payloadSize, good.getSize() - payloadSize) },
    };

    for (auto& [name, content] : cases)
        EXPECT_FALSE (verifier.verify (write (name, content), publisher)) << name;
}

TEST_F (SignedInstallerVerifierTest, RefusesLinksFoldersMissingFilesAndAnotherExpectedPublisher)
{
    const auto file = write ("setup", signedInstaller());
    const auto link = folder.getChildFile ("link");
    ASSERT_TRUE (file.createSymbolicLink (link, true));

    EXPECT_FALSE (verifier.verify (link, publisher));
    EXPECT_FALSE (verifier.verify (folder, publisher));
    EXPECT_FALSE (verifier.verify (folder.getChildFile ("missing"), publisher));
    EXPECT_FALSE (verifier.verify (juce::File(), publisher));
    EXPECT_FALSE (verifier.verify (file, "Someone else"));
    EXPECT_FALSE (verifier.verify (file, {}));

    // The same file is still fine for the right publisher.
    EXPECT_TRUE (verifier.verify (file, publisher));
}

TEST_F (SignedInstallerVerifierTest, AVerifierWithoutAProperKeyTrustsNothing)
{
    const auto file = write ("setup", signedInstaller());

    auto shortKey = key.getPublicKey();
    shortKey.setSize (31);

    EXPECT_FALSE (SignedInstallerVerifier (juce::MemoryBlock()).verify (file, publisher));
    EXPECT_FALSE (SignedInstallerVerifier (shortKey).verify (file, publisher));
}

TEST_F (SignedInstallerVerifierTest, TheSystemVerifierRefusesATestSignedInstaller)
{
    const auto file = write ("setup", signedInstaller());
    // Asserting first shows the file itself passes, so the refusal below comes from the system
    // verifier's own key.
    ASSERT_TRUE (verifier.verify (file, publisher));

    EXPECT_FALSE (platform::InstallerVerifier::getSystem().verify (file, publisher));
}
