#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Pulls a dragged point onto the outline points and centres of the other
    visible stage items, or onto a position that mirrors one of them about the
    nearest item or about the stage centre, and reports the guide lines to draw.

    All coordinates are canvas units; the snap radius is 24 units on each axis
    whatever the zoom, so snapping feels the same on the stage, not on screen.
*/
class SnapTargets
{
public:
    /** What snapping needs to know of one stage item, taken when the targets are set. */
    struct Target
    {
        juce::Path transformedOutline;        // the outline through the item's placement
        juce::Rectangle<int> bounds;          // the item's own integer bounds, untransformed
        juce::Rectangle<int> boundsInParent;  // those bounds through the placement
    };

    static constexpr float snapRadius = 24.0f;

    SnapTargets() = default;

    /** Takes the targets from stage items (anything with getTransformedOutline,
        getBounds and getBoundsInParent), in order. Null entries are skipped.
    */
    template <typename ItemType>
    void setTargets (const juce::Array<ItemType*>& items)
    {
        juce::Array<Target> newTargets;

        for (auto* item : items)
            if (item != nullptr)
                newTargets.add ({ item->getTransformedOutline(), item->getBounds(), item->getBoundsInParent() });

        setTargets (newTargets);
    }

    /** Rebuilds the snap points. An empty list keeps the previous points, so
        a selection of everything can still snap to the last known layout.
    */
    void setTargets (const juce::Array<Target>& newTargets);

    /** The point that dragged points are mirrored about in x, in canvas units.
        Set by the owner of the stage, whatever items are targets and in
        whatever order: (0, 0), the default, mirrors about nothing.
    */
    void setStageCentre (juce::Point<int> centre) noexcept     { stageCentre = centre; }

    /** Finds the nearest snap coordinate on each axis within the radius; a later
        point wins a tie. Writes p minus that coordinate into the matching
        component of offset and leaves an unmatched component untouched.
        Returns true when either axis matched.
    */
    bool snapPoint (juce::Point<float> p, juce::Point<float>& offset) const;

    /** Returns the offset o to take off the movement (the snapped point is
        p - o) and fills the guides: x values of vertical lines and y values
        of horizontal lines.
    */
    juce::Point<float> snap (juce::Point<float> p, juce::Array<float>& xGuides, juce::Array<float>& yGuides) const;

    const juce::Array<juce::Point<float>>& getPoints() const noexcept   { return points; }
    juce::Point<int> getStageCentre() const noexcept                    { return stageCentre; }
    int getNumTargets() const noexcept                                  { return targets.size(); }

private:
    juce::Point<int> findNearestTargetCentre (juce::Point<float> p) const;
    void addOutlinePoints (const juce::Path& outline);

    juce::Array<juce::Point<float>> points;
    juce::Array<Target> targets;
    juce::Point<int> stageCentre;

    JUCE_LEAK_DETECTOR (SnapTargets)
};
