/*
 * Forwards each visibility change reported by the movement watcher to the owner's callback.
 * Answers visibility by walking the parent chain instead of asking the window system.
 */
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

bool ShowingWatcher::isVisibleInWindow (const juce::Component& component)
{
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (! c->isVisible())
            return false;

    // A visible chain still shows nothing unless it sits in a window, meaning it has a peer.
    return component.getPeer() != nullptr;
}
