#pragma once

#include "resolume/ArenaScreen.h"

#include <functional>
#include <optional>

// Reads Arena's Advanced Output setup. Every function parses afresh and keeps
// no state; nothing here reports an error: what cannot be read gives the
// defaults (an empty File, no screens, a 1920 x 1080 composition).

struct CompositionSize
{
    int width = 1920;
    int height = 1080;
};

// The "Resolume Arena" folder in the user's Documents folder (not checked for
// existence); an empty File when the Documents folder is unknown.
juce::File findArenaFolder();

// The setup file Arena is using: its "Preferences/AdvancedOutput.xml", or the
// Advanced Output preset that file names. Empty when there is none.
juce::File findScreenSetupFile (const juce::File& arenaFolder);

CompositionSize readCompositionSize (const juce::File& setupFile);

juce::Array<ArenaScreen> readArenaScreens (const juce::File& setupFile);

// The composition size and the screens from one reading of the file, and
// whether it could be read and parsed at all. A setup that Arena is still
// writing does not parse, which is not the same as a setup without screens.
struct ArenaSetup
{
    bool wasRead = false;
    CompositionSize size;
    juce::Array<ArenaScreen> screens;
};

ArenaSetup readArenaSetup (const juce::File& setupFile);

// The setup file in use (as findScreenSetupFile finds it) and its setup, with
// each file parsed once: when "AdvancedOutput.xml" is the setup itself, the
// reading that looked for a preset name gives the screens too. No file: an
// unread setup.
struct SetupInUse
{
    juce::File file;
    ArenaSetup setup;
};

SetupInUse readSetupInUse (const juce::File& arenaFolder);

// The folder's "Preferences/AdvancedOutput.xml" read into memory, within the
// same bounds as every reading of Arena's files; no content when it cannot
// be read.
struct SetupBytes
{
    juce::File arenaFolder;
    std::optional<juce::MemoryBlock> advancedOutput;
};

SetupBytes readSetupBytes (const juce::File& arenaFolder);

// The same as readSetupInUse, from the bytes read beforehand: opens a file
// only when they name a preset, and then only once waitUntilFilesMayBeOpened
// has returned.
SetupInUse readSetupInUse (SetupBytes bytes, const std::function<void()>& waitUntilFilesMayBeOpened);

juce::Point<float> readArenaPoint (const juce::XmlElement& element);
