/*
 * Holds a focal's covered slice ids, its exclusions, a naming function and a toggle handler, plus
 * one empty slot per slice. makeTogglesIn fills the slots for the rows under an area, and
 * makeToggle builds each one with its bounds, state and click handler. showExclusions, showNames
 * and resized touch only slots already filled. A click goes straight to the handler with the slice
 * id and the toggle's new state.
 */
#include "ui/panels/CoverageListComponent.h"

#include <algorithm>
#include <utility>

CoverageListComponent::CoverageListComponent (const juce::Array<juce::int64>& coveredIds,
                                              const juce::Array<juce::int64>& excludedIds, NameOf nameOfSlice,
                                              std::function<void (juce::int64, bool)> onToggled)
    : sliceIds (coveredIds), excluded (excludedIds), nameOf (std::move (nameOfSlice)), toggled (std::move (onToggled)),
      toggles ((size_t) coveredIds.size())
{
    // The full height is fixed up front, for example 1000 slices times 30 gives 30000 px. The
    // width is left for the parent to set.
    setSize (0, sliceIds.size() * rowHeight);
}

CoverageListComponent::~CoverageListComponent() = default;

void CoverageListComponent::showExclusions (const juce::Array<juce::int64>& excludedIds)
{
    excluded = excludedIds;

    for (size_t i = 0; i < toggles.size(); ++i)
        if (auto& toggle = toggles[i])
            toggle->setToggleState (! excluded.contains (sliceIds[(int) i]), juce::dontSendNotification);
}

void CoverageListComponent::showNames (const NameOf& nameOfSlice)
{
    for (size_t i = 0; i < toggles.size(); ++i)
        if (auto& toggle = toggles[i])
        {
            // Named as a toggle made with the new name would be.
            const auto name = nameOfSlice (sliceIds[(int) i]);
            toggle->setName (name);
            toggle->setButtonText (name);
        }
}

void CoverageListComponent::makeTogglesIn (juce::Rectangle<int> area)
{
    // numMade reaching the slot count means every toggle exists, so no area needs scanning.
    if (numMade == (int) toggles.size() || area.isEmpty())
        return;

    const auto first = juce::jmax (0, area.getY() / rowHeight);
    // Rows are clamped to the list. For an area with y 45 and height 100, the bottom is 145, so
    // first is 1 and last is 144 / 30 = 4.
    const auto last = juce::jmin ((int) toggles.size() - 1, (area.getBottom() - 1) / rowHeight);

    // Children stay in list order: a toggle goes in after the made ones above it.
    auto childIndex = (int) std::count_if (toggles.begin(), toggles.begin() + juce::jmin (first, (int) toggles.size()),
                                           [] (auto& toggle) { return toggle != nullptr; });

    // childIndex advances for already-made rows too, since each of those holds a child slot. With
    // rows 0 and 2 made and first at 3, a new toggle for row 3 goes in at child index 2.
    for (int i = first; i <= last; ++i, ++childIndex)
        if (toggles[(size_t) i] == nullptr)
            addAndMakeVisible (makeToggle (i), childIndex);
}

juce::TextButton& CoverageListComponent::makeToggle (int index)
{
    const auto sliceId = sliceIds[index];
    auto& made = toggles[(size_t) index];
    // The text is empty when no naming function was given.
    made = std::make_unique<juce::TextButton> (nameOf != nullptr ? nameOf (sliceId) : juce::String());
    auto* toggle = made.get();
    toggle->setClickingTogglesState (true);
    toggle->setToggleState (! excluded.contains (sliceId), juce::dontSendNotification);
    // Bounds are set here because resized only reaches toggles that exist.
    toggle->setBounds (indent, index * rowHeight, juce::jmax (0, getWidth() - indent), rowHeight);

    // The handler may replace this list: what it needs is read first, and
    // the list is not touched after it.
    toggle->onClick = [this, toggle, sliceId]
    {
        const auto used = toggle->getToggleState();
        const auto handler = toggled;

        if (handler != nullptr)
            handler (sliceId, used);
    };

    // Counts made toggles for the early exit in makeTogglesIn.
    ++numMade;
    return *toggle;
}

juce::TextButton* CoverageListComponent::getToggle (int index) const
{
    // Returns null for an index outside the list as well as for a slot not yet made.
    return juce::isPositiveAndBelow (index, (int) toggles.size()) ? toggles[(size_t) index].get() : nullptr;
}

void CoverageListComponent::resized()
{
    const auto toggleWidth = juce::jmax (0, getWidth() - indent);

    for (size_t i = 0; i < toggles.size(); ++i)
        if (auto& toggle = toggles[i])
            toggle->setBounds (indent, (int) i * rowHeight, toggleWidth, rowHeight);
}
