#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
    // Makes a new, empty folder inside the parent that only this user can
    // enter, named after the prefix with a unique ending; never reuses one
    // that exists. Returns an empty File when it could not be made.
    juce::File createPrivateFolder (const juce::File& parent, const juce::String& prefix);
}
