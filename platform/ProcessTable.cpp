/*
 * Supplies the real ProcessTable: one function-local SystemProcessTable, built on first use, whose
 * methods forward to the free functions of Processes, so tests can pass another table in its
 * place.
 */
#include "platform/ProcessTable.h"

#include "platform/Processes.h"

namespace platform
{
namespace
{
    class SystemProcessTable final : public ProcessTable
    {
    public:
        uint32_t findProcessId (const juce::String& name) override  { return platform::findProcessId (name); }
        bool isProcessRunning (uint32_t processId) override         { return platform::isProcessRunning (processId); }
        bool terminateProcess (uint32_t processId) override         { return platform::terminateProcess (processId); }
    };
}

ProcessTable& ProcessTable::getSystem()
{
    static SystemProcessTable table;
    return table;
}
}
