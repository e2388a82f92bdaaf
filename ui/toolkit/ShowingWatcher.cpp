#include "ui/toolkit/ShowingWatcher.h"

#include <utility>

ShowingWatcher::ShowingWatcher (juce::Component& watched, std::function<void()> onShowingChanged)
    : juce::ComponentMovementWatcher (&watched), showingChanged (std::move (onShowingChanged))
{
}

void ShowingWatcher::componentVisibilityChanged()
{
    if (showingChanged)
        showingChanged();
}
