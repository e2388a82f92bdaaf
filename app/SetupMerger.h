#pragma once

#include "app/StageScreen.h"

#include <vector>

// Carries the stage placements over when Arena's setup is read anew. It keeps
// copies of the slices that were on the stage, then gives each slice of the
// new screens the placement of the old slice it stands for: the one with the
// same id, else the one with its name, input outline or output outline, where
// that name or outline occurs only once among the new slices.
class SetupMerger
{
public:
    // Copies every slice of these screens, screen by screen, in order. The
    // copies stay valid after the screens are deleted.
    explicit SetupMerger (const juce::Array<StageScreen*>& currentScreens);

    // Places every slice of the new screens that matches a remembered slice
    // over that slice's place, shifted by half the change of the stage size
    // (deltaWidth, deltaHeight) so it stays put on the canvas. Returns how
    // many new slices found a match.
    int applyTo (const juce::Array<StageScreen*>& newScreens, int deltaWidth, int deltaHeight) const;

    // The placement that lays an outline of newShape's size over oldSlice's
    // place, at its size and rotation, shifted by half the size change.
    static Transform placementOver (const ArenaSlice& oldSlice, const juce::Path& newShape,
                                    int deltaWidth, int deltaHeight);

    // Same fill rule and the same path data number for number (NaN never equal).
    static bool outlinesEqual (const juce::Path& a, const juce::Path& b);

    int getNumRememberedSlices() const noexcept    { return (int) previous.size(); }

private:
    struct Repeats;

    const ArenaSlice* findMatch (const ArenaSlice& newSlice, const Repeats& repeats) const;

    std::vector<ArenaSlice> previous;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SetupMerger)
};
