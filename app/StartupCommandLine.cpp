/*
 * Turns a command line into a preview flag or an existing document. It also rewrites a second
 * launch's line for the running instance and reads such a line back. All three share the same
 * quote stripping, and only a file that exists is ever returned.
 */
#include "app/StartupCommandLine.h"

namespace
{
    juce::String pathIn (const juce::String& commandLine)
    {
        // Removes every double quote, not only the outer ones, then trims: "\"My Show.x\"" becomes
        // My Show.x.
        return commandLine.removeCharacters ("\"").trim();
    }

    juce::File existingFile (const juce::File& file)
    {
        // A path that does not name an existing file gives an empty File, which callers treat as
        // no document.
        return file.existsAsFile() ? file : juce::File();
    }
}

StartupCommandLine StartupCommandLine::parse (const juce::String& commandLine)
{
    StartupCommandLine result;

    if (commandLine == "-preview")
    {
        result.previewOnly = true;
        return result;
    }

    auto path = pathIn (commandLine);

    if (path.isNotEmpty())
        result.document = existingFile (juce::File::getCurrentWorkingDirectory().getChildFile (path));

    return result;
}

juce::String StartupCommandLine::forHandOver (const juce::String& commandLine)
{
    auto path = pathIn (commandLine);

    // The "-preview" check uses the raw text, so a quoted "-preview" is turned into a path.
    if (commandLine == "-preview" || path.isEmpty())
        return commandLine;

    return juce::File::getCurrentWorkingDirectory().getChildFile (path).getFullPathName();
}

juce::File StartupCommandLine::documentFrom (const juce::String& commandLine)
{
    auto path = pathIn (commandLine);

    if (! juce::File::isAbsolutePath (path))
        return {};

    return existingFile (juce::File (path));
}
