#include "app/StartupCommandLine.h"

StartupCommandLine StartupCommandLine::parse (const juce::String& commandLine)
{
    StartupCommandLine result;

    if (commandLine == "-preview")
    {
        result.previewOnly = true;
        return result;
    }

    result.document = documentFrom (commandLine);
    return result;
}

juce::File StartupCommandLine::documentFrom (const juce::String& commandLine)
{
    auto path = commandLine.removeCharacters ("\"").trim();

    if (path.isEmpty())
        return {};

    // Relative paths are taken from the folder the program was started in.
    auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
    return file.existsAsFile() ? file : juce::File();
}
