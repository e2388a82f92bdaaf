#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
    // The user's Documents folder as the system reports it (on Linux the XDG
    // documents folder, ~/Documents by default). Not created when missing.
    juce::File getUserDocumentsFolder();
}
