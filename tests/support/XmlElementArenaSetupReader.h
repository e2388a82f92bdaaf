#pragma once

#include "resolume/ArenaSetupReader.h"

// The Arena setup reader as it was when it walked juce::XmlElement trees,
// kept for the tests only: the reader proper must read every file exactly as
// this one does, so a differential test runs both over the same files.
namespace xmlElementReference
{
    ArenaSetup readArenaSetup (const juce::File& setupFile);

    // The root element's "presetFile" attribute, as findScreenSetupFile reads it.
    juce::String readPresetName (const juce::File& advancedOutputFile);
}
