#pragma once

#include "ui/stage/SnapTargets.h"
#include "ui/stage/TransformableComponent.h"
#include "ui/stage/TransformerWidget.h"

#include <functional>

/**
    The stage selection and the gestures on it.

    The manager is itself a TransformableComponent: its outline and placement
    are the frame drawn around the selection (the item's own outline and
    placement for one item, an axis-aligned rectangle for several). It is never
    added to a parent; only its widget is, by the stage canvas, which hands it
    the stage items and follows its callbacks.

    Gestures come from the widget's callbacks. Every step is computed afresh
    from the placements committed at the start of the gesture, and the frame
    and the items move together. Modifier keys are read from the current
    modifier state at the moment of each step (Shift restricts a move to eight
    directions, snaps a rotation to 15 degree steps; Alt scales about the
    centre; Ctrl inverts the magnet through onSnappingChanged).

    A step that would divide by zero or give a non-finite placement (a frame
    of zero width or height, a handle dragged from its own pivot) is ignored.
*/
class TransformerManager : public TransformableComponent
{
public:
    enum class TransformType
    {
        move = 0,
        scale = 1,
        rotate = 2
    };

    TransformerManager();
    ~TransformerManager() override;

    //==============================================================================
    /** Told the new snapping state; the canvas answers with the magnet setting
        XOR Ctrl, through setSnapping.
    */
    std::function<void (bool)> onSnappingChanged;

    /** The frame and its handles; the canvas adds it as a child covering the canvas. */
    TransformerWidget widget;

    /** A widget drag began. */
    std::function<void()> onDragStarted;
    /** A gesture, a nudge or an inspector entry was committed. */
    std::function<void()> onTransformEnded;
    /** One step of a gesture or an inspector entry was applied. */
    std::function<void (TransformType)> onTransforming;

    //==============================================================================
    // Selection, called by the canvas.

    /** A press on the canvas: picks the front-most visible item under it (Shift
        in the event toggles it); a press on nothing clears the selection.
    */
    void selectAt (const juce::Array<TransformableComponent*>& items, const juce::MouseEvent& e);
    void setSelection (const juce::Array<TransformableComponent*>& items,
                       const juce::Array<TransformableComponent*>& newSelection);
    void selectInRectangle (const juce::Array<TransformableComponent*>& items, juce::Rectangle<int> band);
    void clearSelection();

    juce::Array<TransformableComponent*> getSelectedItems() const     { return selectedItems; }
    juce::Array<TransformableComponent*> getAllItems() const          { return allItems; }

    void addItem (TransformableComponent* item);
    void removeItem (TransformableComponent* item);
    /** Deselects the items and forgets them; the frame fits what is left. */
    void removeItems (const juce::Array<TransformableComponent*>& items);
    /** Deselects the items and forgets them, leaving the frame as it is: for
        a caller that sets the selection right after. A frame that stays is
        then not hidden and shown again on the way, which would repaint the
        whole stage it covers.
    */
    void forgetItems (const juce::Array<TransformableComponent*>& items);

    void fitToSelection();
    void updateWidget();
    /** Commits the gesture of every selected item and of the frame, then tells
        the items their placements. (The frame's own commit alone is
        TransformableComponent::commitGesture.)
    */
    void commitGesture();
    void notifyItemTransforms();

    void setSnapping (bool shouldSnap);
    bool isSnapping() const noexcept                    { return snapping; }
    void setKeepProportions (bool shouldKeep) noexcept  { keepProportions = shouldKeep; }
    bool isKeepProportions() const noexcept             { return keepProportions; }
    /** Whether a selected item is locked, so that gestures are ignored. */
    bool isSelectionLocked() const noexcept             { return locked; }

    const juce::Array<float>& getXGuides() const noexcept   { return xGuides; }
    const juce::Array<float>& getYGuides() const noexcept   { return yGuides; }
    const SnapTargets& getSnapTargets() const               { refreshSnapTargets(); return snapTargets; }

    /** The centre of the stage the items stand on, which snapping mirrors about. */
    void setStageCentre (juce::Point<int> centre) noexcept  { snapTargets.setStageCentre (centre); }

    /** The canvas the items stand on, in the items' parent's units: a typed
        entry keeps every selected item within it. The whole placeable area
        until set.
    */
    void setCanvasBounds (juce::Rectangle<float> bounds) noexcept   { canvasBounds = bounds; }

    //==============================================================================
    // Inspector entries, canvas units and radians; each commits. An entry that
    // would carry any point of a selected item off the canvas (see
    // setCanvasBounds) is refused whole: nothing moves and nothing is told.

    /** Moves the selection so that the top-left of its transformed bounds is p. */
    void setPosition (juce::Point<float> p);
    /** Scales the frame to these absolute factors (relative for several items). */
    void setScale (juce::Point<float> s);
    /** The total rotation of one item, or a rotation by the value for several. */
    void setRotation (float radians);

    //==============================================================================
    // Gestures.

    /** Moves by delta: canvas units when parentSpace, else the frame's own units. */
    void move (juce::Point<float> delta, bool parentSpace);
    /** Scales by dragging handle i in the direction angle by distance (see the widget). */
    void scale (int handle, float angle, int distance);
    /** Rotates so that the rotate handle points at angle (clockwise from up). */
    void rotate (float angle);
    /** The scale factors for dragging handle i by offset (in the frame's
        unrotated axes, canvas units). Gives (0, 0), which every caller
        ignores, when the factors cannot be computed.
    */
    juce::Point<float> computeScaleFactors (int handle, juce::Point<float> offset) const;

    /** Points 0 to 8 of r row by row (4 is the centre, 8 - i opposite i); (0, 0) otherwise. */
    static juce::Point<float> getFramePoint (juce::Rectangle<int> r, int index);

    /** The move offset restricted to the nearest of eight directions. */
    static juce::Point<int> restrictToEightDirections (juce::Point<int> offset);
    /** The angle rounded to a multiple of 15 degrees. */
    static float roundToRotationStep (float angle);

private:
    void handleDragStarted();
    void handleMove (juce::Point<int> offset);
    void handleNudge (juce::Point<int> step);
    void handleScale (int handle, float angle, int distance);
    void handleRotate (float angle);
    void handleDragEnded();
    void handleClick (const juce::MouseEvent& e);

    void reevaluateSnapping();
    void emptyGuides();
    void finishSelectionChange();
    // Whether the selection turned: a turn beyond the placeable area is not
    // made. The items are not told; the caller tells them.
    bool applyRotation (float angle);
    // An entry applied to the frame and the items stays when every item
    // lies on the canvas; otherwise all go back to where they were.
    bool keepEntryOnCanvas();
    bool isSelectionOnCanvas() const;
    void notifyTransforming (TransformType type);
    void notifyTransformEnded();

    juce::Point<float> getActiveHandlePoint() const;
    juce::Point<float> getFrameScale() const;
    void restoreFramePlacement (const juce::AffineTransform& placement);
    juce::Array<TransformableComponent*> getUnselectedShowingItems() const;
    void refreshSnapTargets() const;

    juce::Array<TransformableComponent*> selectedItems;
    juce::Array<TransformableComponent*> allItems;
    // Collected when a snap first needs them after the items or the
    // selection changed: measuring thousands of outlines at every step of a
    // drag, while the items that are not dragged stay where they are, would
    // cost far more than the step.
    mutable SnapTargets snapTargets;
    mutable bool snapTargetsStale = true;
    juce::Array<float> xGuides;
    juce::Array<float> yGuides;
    juce::Rectangle<float> canvasBounds { -maxPlaceableCoordinate, -maxPlaceableCoordinate,
                                          2.0f * maxPlaceableCoordinate, 2.0f * maxPlaceableCoordinate };
    bool snapping = true;
    bool keepProportions = true;
    // A selected item is locked (hides the base's own flag, which the frame never uses).
    bool locked = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransformerManager)
};
