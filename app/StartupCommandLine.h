#pragma once

#include <juce_core/juce_core.h>

// What the program's command line asks for: the preview alone, or the main
// window with an optional document to open.
struct StartupCommandLine
{
    bool previewOnly = false;
    juce::File document;   // empty unless the text names an existing file

    // "-preview" counts only as the whole, unquoted text. Anything else has its
    // double quotes removed and is opened when it names an existing file; a
    // relative path is taken from this process's working folder.
    static StartupCommandLine parse (const juce::String& commandLine);

    // What a second launch hands to the running instance: its document path
    // made absolute here, since the running instance works in another folder.
    // "-preview" and an empty line go as they are.
    static juce::String forHandOver (const juce::String& commandLine);

    // A second launch's command line: only ever a document path, and only an
    // absolute one (the launching process has made it so).
    static juce::File documentFrom (const juce::String& commandLine);
};
