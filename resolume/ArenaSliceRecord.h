#pragma once

#include <juce_graphics/juce_graphics.h>

// One slice (layer) of an Arena output screen, as read from Arena's
// Advanced Output setup. Coordinates are Arena composition pixels.
struct ArenaSliceRecord
{
    juce::String name;
    juce::int64 uniqueId = 0;
    bool enabled = true;
    int flip = 0;                 // 1 horizontal, 2 vertical, 3 both
    juce::String fixture;         // only DmxSlice layers carry one
    juce::Path inputRect;
    float inputOrientation = 0.0f;
    juce::Path inputShape;        // slice mask, then the input contour; empty for plain slices
    juce::Path outputShape;
    float outputOrientation = 0.0f;

    // Centre of the input rectangle's bounds: the pivot of the input orientation.
    juce::Point<float> getInputCentre() const
    {
        return inputRect.getBounds().getCentre();
    }

    // What the slice cuts from the composition: its own shape when it has one.
    juce::Path getInputOutline() const
    {
        return inputShape.isEmpty() ? inputRect : inputShape;
    }
};
