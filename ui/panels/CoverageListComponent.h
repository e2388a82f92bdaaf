#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

// A focal's coverage in the Looks list: one toggle per covered slice, on
// while the focal uses the slice, off while it excludes it.
//
// A show's focals cover tens of thousands of slices together, and one focal
// can cover thousands. The list is as high as all its toggles from the
// start, but makes a toggle only once the part of the list it lies in is
// asked for (the part in view), so building or scrolling the Looks list
// makes only the toggles that can be seen. Made toggles stay; they are the
// list's children in list order.
class CoverageListComponent final : public juce::Component
{
public:
    using NameOf = std::function<juce::String (juce::int64 sliceId)>;

    // onToggled gets the slice and whether the focal now uses it; it may
    // change the model and so this list.
    CoverageListComponent (const juce::Array<juce::int64>& coveredIds, const juce::Array<juce::int64>& excludedIds,
                           NameOf nameOfSlice, std::function<void (juce::int64 sliceId, bool used)> onToggled);
    ~CoverageListComponent() override;

    // Whether the list stands for exactly these slices, in this order.
    bool listsSlices (const juce::Array<juce::int64>& coveredIds) const noexcept   { return sliceIds == coveredIds; }

    // Sets the made toggles (and those made later) to the focal's exclusions.
    void showExclusions (const juce::Array<juce::int64>& excludedIds);

    // Names the made toggles again, for slices that may have been renamed.
    void showNames (const NameOf& nameOfSlice);

    // Makes the toggles lying in that area of the list that are not made yet.
    void makeTogglesIn (juce::Rectangle<int> area);

    int getNumToggles() const noexcept   { return (int) toggles.size(); }

    // Null while the toggle is not made.
    juce::TextButton* getToggle (int index) const;

    void resized() override;

    static constexpr int indent = 50, rowHeight = 30;

private:
    juce::TextButton& makeToggle (int index);

    juce::Array<juce::int64> sliceIds, excluded;
    NameOf nameOf;
    std::function<void (juce::int64, bool)> toggled;
    // One slot per covered slice, empty until its toggle is made.
    std::vector<std::unique_ptr<juce::TextButton>> toggles;
    int numMade = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CoverageListComponent)
};
