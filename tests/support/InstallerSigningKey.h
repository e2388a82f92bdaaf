#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// A fresh Ed25519 key pair for tests, and installers signed with it in the
// layout the program checks: payload, signature, publisher, its length and
// the "KORVSIG1" mark.
class InstallerSigningKey
{
public:
    InstallerSigningKey();
    ~InstallerSigningKey();

    juce::MemoryBlock getPublicKey() const;

    juce::MemoryBlock sign (const juce::MemoryBlock& payload, const juce::String& publisher) const;
    juce::MemoryBlock sign (const juce::String& payload, const juce::String& publisher) const;

private:
    struct Pimpl;
    std::unique_ptr<Pimpl> pimpl;
};
