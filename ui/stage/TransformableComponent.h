#pragma once

#include "ui/stage/Transform.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The base of everything on the stage that can be selected, moved, scaled and
// rotated. A gesture never accumulates step by step: every step starts again
// from the placement committed at the start of the gesture (baseTransform), and
// commitGesture() makes the result the new starting point.
//
// "InParent" operations work in canvas units and apply after the committed
// placement; "Local" operations work in outline units and apply before it.
class TransformableComponent : public juce::Component
{
public:
    TransformableComponent();
    ~TransformableComponent() override;

    // Offered a plain click that landed on the transformer's frame.
    virtual bool clickThrough (const juce::MouseEvent&);
    virtual void setSelected (bool shouldBeSelected);

    void setOutline (const juce::Path& newOutline, const Transform& placement);

    // Whether setOutline with these would change nothing: the same outline,
    // matrix and rotation, exactly, and no gesture under way.
    bool isPlacedAs (const juce::Path& shape, const Transform& placement) const;
    void setRectangleOutline (juce::Rectangle<float> rectangle);

    // Each answers whether the new placement was applied: one that would carry
    // the outline beyond the placeable area (or cannot be inverted) is not.
    bool translateInParent (juce::Point<float> delta);
    bool translateLocal (juce::Point<float> delta);
    bool scaleInParent (juce::Point<float> factors, juce::Point<float> pivot);
    bool scaleLocal (juce::Point<float> factors, juce::Point<float> pivot);
    bool rotateInParent (float angle, juce::Point<int> pivot);
    bool rotateLocal (float angle, juce::Point<int> pivot);
    bool rotateTo (float angle, juce::Point<int> pivot);
    void commitGesture();
    // Back to the placement and rotation committed last, as if the gesture
    // under way had not begun.
    void cancelGesture();

    // Beyond this a canvas coordinate cannot become a component position
    // safely (the framework's integer rectangles would overflow).
    static constexpr float maxPlaceableCoordinate = 1.0e8f;
    static bool isPlaceable (juce::Rectangle<float> area);

    float getRotation() const noexcept                  { return committedRotation + gestureRotation; }
    juce::Point<float> getCentre() const noexcept       { return centre; }
    juce::Path getOutline() const                       { return outline; }
    // The outline placed by the current transform. Kept until the outline or
    // the transform changes: a drag measures the moving items' placed
    // outlines several times a step, and the snap targets and the rubber band
    // those of thousands of items that stay where they are.
    const juce::Path& getTransformedOutline() const;
    juce::Path getUnrotatedOutline() const;

    // What contains the transformed outline: the outline's bounds, placed.
    // Found without placing a copy of the outline.
    juce::Rectangle<float> getPlacedBounds() const;

    // The area of the bounds of getUnrotatedOutline, which orders the items
    // in depth; kept until the outline, the placement or the rotation change.
    float getUnrotatedArea() const;

    // Rubber-band selection: the band crosses an edge of the outline, or
    // encloses its bounds. A band lying wholly inside the outline does not count.
    bool intersectsRectangle (juce::Rectangle<int> band) const;

    bool hitTest (int x, int y) override;

    bool isScalable() const noexcept                    { return scalable; }
    bool isRotatable() const noexcept                   { return rotatable; }
    bool isLocked() const noexcept                      { return locked; }
    void setLocked (bool shouldBeLocked) noexcept       { locked = shouldBeLocked; }
    bool isSelected() const noexcept                    { return selected; }

    std::function<void (Transform)> onTransformChanged;
    std::function<void (bool)> onSelectionChanged;

protected:
    juce::AffineTransform baseTransform;
    juce::Path outline;
    juce::Point<float> centre;
    bool scalable = false;
    bool locked = false;
    bool selected = false;
    bool rotatable = false;
    float committedRotation = 0.0f;
    float gestureRotation = 0.0f;

private:
    struct MeasuredArea
    {
        juce::AffineTransform placement;
        float rotation = 0.0f, area = 0.0f;
        bool valid = false;
    };

    mutable MeasuredArea measuredArea;

    struct PlacedOutline
    {
        juce::AffineTransform placement;
        juce::Path path;
        bool valid = false;
    };

    mutable PlacedOutline placedOutline;

    // Every placement goes through here: a matrix that cannot be inverted (a
    // damaged document, a scale by zero) would break the component's
    // coordinate conversions, and one that carries the outline beyond the
    // placeable area would overflow its bounds, so such a step is not applied.
    bool applyPlacement (const juce::AffineTransform& placement);
    void updateCentre();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransformableComponent)
};
