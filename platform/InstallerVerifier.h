#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
    // Decides whether a downloaded installer really comes from the publisher
    // before the program starts it.
    class InstallerVerifier
    {
    public:
        virtual ~InstallerVerifier() = default;

        // True only when the publisher's signature over the file was checked
        // and holds. Every doubt gives false: no file, a folder, a symbolic
        // link, an empty, unreadable or oversized file, a missing or damaged
        // signature, another signer.
        virtual bool verify (const juce::File& installer, const juce::String& publisher) const = 0;

        // The check this program was built with: it trusts only the
        // publisher's key given at build time, and nothing without one.
        static const InstallerVerifier& getSystem();
    };
}
