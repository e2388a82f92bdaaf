#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// A vertical stack of rows, each as wide as the list less the indent, with
// the list as high as its rows together. It follows the rows' sizes and owns
// its rows: they are deleted with it.
class ListComponent : public juce::Component,
                      private juce::ComponentListener
{
public:
    ListComponent();
    ~ListComponent() override;

    // Left indent of every row.
    int indent = 0;

    void resized() override;
    void childrenChanged() override;

    // Holds the layout back while it exists, and lays the rows out once when
    // the last hold goes: a batch of rows added, removed, moved or resized
    // then moves every row on screen once, not once per change.
    class LayoutHold
    {
    public:
        explicit LayoutHold (ListComponent& listToHold);
        ~LayoutHold();

    private:
        juce::Component::SafePointer<ListComponent> list;

        JUCE_DECLARE_NON_COPYABLE (LayoutHold)
    };

private:
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    void layOutRows();
    void stopListeningToFormerRows();

    juce::Component* rowBeingPlaced = nullptr;
    std::vector<juce::Component::SafePointer<juce::Component>> listenedRows;
    bool deletingRows = false;
    int layoutHolds = 0;
    bool layoutHeld = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ListComponent)
};
