#include "platform/StoredPaths.h"

namespace platform
{
    juce::File fileFromStoredPath (const juce::String& pathText)
    {
        // A full path here starts at the root. "~" is deliberately not
        // expanded: a document names files, not somebody's home folder.
        if (! pathText.startsWithChar ('/'))
            return {};

        return juce::File (pathText);
    }
}
