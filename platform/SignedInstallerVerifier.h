#pragma once

#include "platform/InstallerVerifier.h"

namespace platform
{
    // Checks an Ed25519 signature that the installer carries at its end:
    //
    //   installer      = payload | signature (64 bytes) | publisher (UTF-8, n bytes)
    //                    | n (2 bytes, little-endian) | "KORVSIG1"
    //   signed message = "KORVSIG1" | n (2 bytes, little-endian) | publisher
    //                    | SHA-256 of the payload
    //
    // Only the one public key given at construction is trusted.
    class SignedInstallerVerifier final : public InstallerVerifier
    {
    public:
        // The publisher's 32-byte Ed25519 public key; a key of any other size
        // makes every check fail.
        explicit SignedInstallerVerifier (const juce::MemoryBlock& publisherKey);

        bool verify (const juce::File& installer, const juce::String& publisher) const override;

        static constexpr juce::int64 maxInstallerSize = (juce::int64) 1 << 30;
        static constexpr int maxPublisherLength = 1024;
        static constexpr int signatureSize = 64;
        static constexpr const char* magic = "KORVSIG1";

    private:
        juce::MemoryBlock key;
    };
}
