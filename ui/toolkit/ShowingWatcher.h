#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Tells its owner when a component may have started or stopped showing:
// through its own visibility or a parent's, or by being put into or taken
// out of a window. Lists that build many rows use it to build them only
// while they can be seen.
class ShowingWatcher final : public juce::ComponentMovementWatcher
{
public:
    ShowingWatcher (juce::Component& watched, std::function<void()> onShowingChanged);

    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;

    void componentMovedOrResized (bool, bool) override   {}
    void componentPeerChanged() override                 {}
    void componentVisibilityChanged() override;

    // Whether the component and all its parents are visible, in a window.
    // Unlike juce::Component::isShowing it does not ask the window system
    // whether the window is minimised (a round trip to the X server each
    // time, and lists ask for every change they hear of): a minimised
    // window's lists stay up to date.
    static bool isVisibleInWindow (const juce::Component& component);

private:
    std::function<void()> showingChanged;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShowingWatcher)
};
