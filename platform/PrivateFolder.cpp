/*
 * Creates a uniquely named private folder by giving parent/prefix followed by "XXXXXX" to mkdtemp.
 * An empty parent, a prefix containing '/', or a failing mkdtemp gives an empty File.
 */
#include "platform/PrivateFolder.h"

#include <cstdlib>

namespace platform
{
    juce::File createPrivateFolder (const juce::File& parent, const juce::String& prefix)
    {
        if (parent == juce::File() || prefix.containsChar ('/'))
            return {};

        auto pattern = parent.getChildFile (prefix + "XXXXXX").getFullPathName().toStdString();

        // mkdtemp makes the folder atomically with mode 0700.
        if (::mkdtemp (pattern.data()) == nullptr)
            return {};

        return juce::File (pattern.c_str());
    }
}
