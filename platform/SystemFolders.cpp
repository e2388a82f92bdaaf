/*
 * Returns the documents folder as JUCE reports it, without creating it.
 */
#include "platform/SystemFolders.h"

namespace platform
{
    juce::File getUserDocumentsFolder()
    {
        return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    }
}
