#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace platform
{
    // The process operations the plug-in installer needs, behind an interface
    // so that tests can play a running or stubborn Arena.
    class ProcessTable
    {
    public:
        virtual ~ProcessTable() = default;

        virtual uint32_t findProcessId (const juce::String& executableBaseName) = 0;
        virtual bool isProcessRunning (uint32_t processId) = 0;
        virtual bool terminateProcess (uint32_t processId) = 0;

        // The real processes of this machine (see Processes.h).
        static ProcessTable& getSystem();
    };
}
