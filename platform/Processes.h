#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// Looking up, checking and ending another program's process (used to tell
// whether Arena is running and to force it to quit).
//
// This build reads /proc. A process matches a name when its executable file
// name equals the name plus ".exe", ignoring letter case: either the kernel's
// command name (which keeps only the first 15 characters, so a longer name must
// also match the start command's file name) or the file name of its executable.
namespace platform
{
    // The id of the first matching process in id order that has not exited, or
    // 0 when none runs. The process's identity (owner and start time) is
    // remembered so that terminateProcess can tell it from a later process that
    // happens to get the same id.
    uint32_t findProcessId (const juce::String& executableBaseName);

    // True when the process exists and has not exited. For an id returned by
    // findProcessId, the process must also still be the one found then.
    bool isProcessRunning (uint32_t processId);

    // Kills a process found by findProcessId, but only while it still is that
    // process (same name, owner and start time). Any id that was not found that
    // way, or whose identity cannot be confirmed, is left alone and gives false.
    bool terminateProcess (uint32_t processId);
}
