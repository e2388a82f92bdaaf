#include "ui/stage/TransformerManager.h"

#include <cmath>

namespace
{
    // 45 and 22.5 degrees, and the 15 degree rotation step. Kept as floats:
    // the eight-direction arithmetic is done in single precision so that an
    // offset lying exactly on an axis keeps its full length.
    constexpr float eighthTurn = 0.7853982f;
    constexpr float sixteenthTurn = 0.3926991f;
    constexpr float rotationStep = 0.2617994f;
    constexpr float quarterTurn = 1.5707964f;

    juce::ModifierKeys currentModifiers()
    {
        return juce::ModifierKeys::currentModifiers;
    }

    bool isFinite (juce::Point<float> p)
    {
        return std::isfinite (p.x) && std::isfinite (p.y);
    }

    bool arePositiveFactors (juce::Point<float> f)
    {
        return isFinite (f) && f.x > 0.0f && f.y > 0.0f;
    }

    // Turns a canvas offset by -angle, into the axes of something turned by angle.
    juce::Point<float> unrotated (juce::Point<float> o, float angle)
    {
        auto c = std::cos (angle), s = std::sin (angle);
        return { c * o.x + s * o.y, c * o.y - s * o.x };
    }

    juce::Point<int> integerCentre (juce::Rectangle<int> r)
    {
        return { r.getX() + r.getWidth() / 2, r.getY() + r.getHeight() / 2 };
    }

    Transform placementOf (const TransformableComponent& item)
    {
        return { item.getTransform(), item.getRotation() };
    }
}

TransformerManager::TransformerManager()
{
    setInterceptsMouseClicks (false, false);

    widget.onDragStarted = [this] { handleDragStarted(); };
    widget.onMove = [this] (juce::Point<int> offset) { handleMove (offset); };
    widget.onNudge = [this] (juce::Point<int> step) { handleNudge (step); };
    widget.onScale = [this] (int handle, float angle, int distance) { handleScale (handle, angle, distance); };
    widget.onRotate = [this] (float angle) { handleRotate (angle); };
    widget.onDragEnded = [this] { handleDragEnded(); };
    widget.onClick = [this] (const juce::MouseEvent& e) { handleClick (e); };
}

TransformerManager::~TransformerManager() = default;

//==============================================================================
void TransformerManager::selectAt (const juce::Array<TransformableComponent*>& items, const juce::MouseEvent& e)
{
    emptyGuides();

    TransformableComponent* pick = nullptr;
    int pickDepth = -1;

    for (auto* item : items)
    {
        if (item == nullptr || ! item->isVisible())
            continue;

        auto* parent = item->getParentComponent();
        auto position = parent != nullptr ? e.getEventRelativeTo (parent).position : e.position;

        // The outline lies within the item's placed bounds: most items are
        // ruled out without placing a copy of their outline.
        if (! item->getPlacedBounds().expanded (1.0f).contains (position)
             || ! item->getTransformedOutline().contains (position, 1.0f))
            continue;

        // The hit in front wins, whatever the order of the list.
        auto depth = parent != nullptr ? parent->getIndexOfChildComponent (item) : -1;

        if (pick == nullptr || depth > pickDepth)
        {
            pick = item;
            pickDepth = depth;
        }
    }

    if (pick == nullptr)
    {
        clearSelection();
        return;
    }

    // Membership comes from our own list: a twin link may set the flag of an
    // item that was never picked.
    if (e.mods.isShiftDown())
    {
        if (selectedItems.contains (pick))
        {
            pick->setSelected (false);
            selectedItems.removeAllInstancesOf (pick);
        }
        else
        {
            pick->setSelected (true);
            selectedItems.add (pick);
        }
    }
    else
    {
        for (auto* item : selectedItems)
            item->setSelected (false);

        pick->setSelected (true);
        selectedItems.clearQuick();
        selectedItems.add (pick);
    }

    allItems = items;
    finishSelectionChange();
}

void TransformerManager::setSelection (const juce::Array<TransformableComponent*>& items,
                                       const juce::Array<TransformableComponent*>& newSelection)
{
    emptyGuides();
    allItems = items;

    for (auto* item : selectedItems)
        if (! newSelection.contains (item))
            item->setSelected (false);

    for (auto* item : newSelection)
        if (! selectedItems.contains (item))
            item->setSelected (true);

    selectedItems = newSelection;
    finishSelectionChange();
}

void TransformerManager::selectInRectangle (const juce::Array<TransformableComponent*>& items, juce::Rectangle<int> band)
{
    juce::Array<TransformableComponent*> caught;

    for (auto* item : items)
        if (item != nullptr && item->isVisible() && item->intersectsRectangle (band))
            caught.add (item);

    setSelection (items, caught);
}

void TransformerManager::clearSelection()
{
    for (auto* item : selectedItems)
        item->setSelected (false);

    selectedItems.clear();
    allItems.clear();
    TransformableComponent::commitGesture();
    updateWidget();
}

void TransformerManager::finishSelectionChange()
{
    fitToSelection();
    TransformableComponent::commitGesture();
    updateWidget();
}

void TransformerManager::addItem (TransformableComponent* item)
{
    allItems.add (item);
    snapTargetsStale = true;
}

void TransformerManager::removeItem (TransformableComponent* item)
{
    allItems.removeAllInstancesOf (item);
    snapTargetsStale = true;
}

void TransformerManager::removeItems (const juce::Array<TransformableComponent*>& items)
{
    forgetItems (items);
    finishSelectionChange();
}

void TransformerManager::forgetItems (const juce::Array<TransformableComponent*>& items)
{
    for (auto* item : items)
    {
        if (item == nullptr)
            continue;

        item->setSelected (false);
        selectedItems.removeAllInstancesOf (item);
        allItems.removeAllInstancesOf (item);
    }

    snapTargetsStale = true;
}

//==============================================================================
void TransformerManager::fitToSelection()
{
    if (selectedItems.isEmpty())
        return;

    if (selectedItems.size() == 1)
    {
        auto* item = selectedItems.getFirst();
        setOutline (item->getOutline(), placementOf (*item));
    }
    else
    {
        juce::Rectangle<float> all;

        for (auto* item : selectedItems)
            all = all.getUnion (item->getTransformedOutline().getBounds());

        setRectangleOutline (all);
    }

    // The widget stays in front and the selected items go just behind it: it
    // covers the whole stage, and a component that changes its place is
    // repainted whole. Neither moves when it is in its place already.
    widget.toFront (false);

    for (auto* item : selectedItems)
    {
        if (item->getParentComponent() == widget.getParentComponent())
            item->toBehind (&widget);
        else
            item->toFront (false);
    }
}

void TransformerManager::updateWidget()
{
    locked = false;
    bool movable = true, canScale = true, canRotate = true;

    for (auto* item : selectedItems)
    {
        if (item->isLocked())
        {
            locked = true;
            movable = canScale = canRotate = false;
        }
        else
        {
            canScale = canScale && item->isScalable();
            canRotate = canRotate && item->isRotatable();
        }
    }

    widget.setFrame (getBounds().toFloat(), getTransform(), movable, canScale, canRotate);
    // The widget takes the arrow keys when the user works on the stage (the
    // canvas gives it the focus then), not whenever the selection changes:
    // an entry typed in the inspector keeps its field.
    widget.setVisible (! selectedItems.isEmpty());

    if (! widget.isDraggingNow())
        snapTargetsStale = true;

    widget.setGuides (snapping, yGuides, xGuides);
    widget.repaintDrawnArea();
}

void TransformerManager::refreshSnapTargets() const
{
    if (! snapTargetsStale)
        return;

    snapTargetsStale = false;
    snapTargets.setTargets (getUnselectedShowingItems());
}

juce::Array<TransformableComponent*> TransformerManager::getUnselectedShowingItems() const
{
    juce::Array<TransformableComponent*> unselected;

    // Whether a window shows is a question to the window system: asked once
    // per parent (all the stage's items share one), not once per item.
    const juce::Component* lastParent = nullptr;
    bool parentShowing = false;

    for (auto* item : allItems)
    {
        if (item == nullptr || selectedItems.contains (item) || ! item->isVisible())
            continue;

        auto* parent = item->getParentComponent();

        if (parent == nullptr)
        {
            if (item->isShowing())
                unselected.add (item);

            continue;
        }

        if (parent != lastParent)
        {
            lastParent = parent;
            parentShowing = parent->isShowing();
        }

        if (parentShowing)
            unselected.add (item);
    }

    return unselected;
}

void TransformerManager::commitGesture()
{
    // A selected item hidden during the gesture keeps its place in the list
    // until the next selection change, but no longer shows as selected.
    for (auto* item : selectedItems)
        if (! item->isVisible())
            item->setSelected (false);

    for (auto* item : selectedItems)
        item->commitGesture();

    if (selectedItems.size() > 1)
        fitToSelection();

    TransformableComponent::commitGesture();
    updateWidget();
    notifyItemTransforms();
}

void TransformerManager::notifyItemTransforms()
{
    for (auto* item : selectedItems)
        if (item->onTransformChanged != nullptr)
            item->onTransformChanged (placementOf (*item));
}

void TransformerManager::setSnapping (bool shouldSnap)
{
    if (shouldSnap == snapping)
        return;

    snapping = shouldSnap;

    if (! snapping)
        emptyGuides();

    if (onSnappingChanged != nullptr)
        onSnappingChanged (snapping);
}

void TransformerManager::emptyGuides()
{
    xGuides.clearQuick();
    yGuides.clearQuick();
}

//==============================================================================
juce::Point<float> TransformerManager::getFramePoint (juce::Rectangle<int> r, int index)
{
    if (! juce::isPositiveAndBelow (index, 9))
        return {};

    auto x = (float) r.getX(), y = (float) r.getY(), w = (float) r.getWidth(), h = (float) r.getHeight();
    auto column = (float) (index % 3), row = (float) (index / 3);
    return { x + w / 2.0f * column, y + h / 2.0f * row };
}

juce::Point<int> TransformerManager::restrictToEightDirections (juce::Point<int> offset)
{
    auto dx = (float) offset.x, dy = (float) offset.y;
    auto theta = std::atan2 (dx, -dy);
    auto k = std::floor ((theta - sixteenthTurn) / eighthTurn);
    auto direction = (k + 1.0f) * eighthTurn;
    auto length = (float) (int) std::hypot (dx, dy);

    return { (int) (std::sin (direction) * length), (int) (-(std::cos (direction) * length)) };
}

float TransformerManager::roundToRotationStep (float angle)
{
    return std::round (angle / rotationStep) * rotationStep;
}

juce::Point<float> TransformerManager::getActiveHandlePoint() const
{
    auto handle = widget.getActiveHandle();

    if (handle < 0)
        return {};

    return widget.getHandlePoints()[(size_t) handle];
}

juce::Point<float> TransformerManager::getFrameScale() const
{
    auto own = outline.getBounds();
    auto unrotatedBounds = getUnrotatedOutline().getBounds();
    return { unrotatedBounds.getWidth() / own.getWidth(), unrotatedBounds.getHeight() / own.getHeight() };
}

void TransformerManager::restoreFramePlacement (const juce::AffineTransform& placement)
{
    setTransform (placement);
    centre = getTransformedOutline().getBounds().getCentre();
}

//==============================================================================
void TransformerManager::move (juce::Point<float> delta, bool parentSpace)
{
    if (! isFinite (delta))
        return;

    auto placementBefore = getTransform();

    auto moveFrame = [this, parentSpace] (juce::Point<float> d)
    {
        if (parentSpace)
            translateInParent (d);
        else
            translateLocal (d);

        updateWidget();
    };

    moveFrame (delta);

    if (snapping)
    {
        refreshSnapTargets();
        auto o = snapTargets.snap (getActiveHandlePoint(), xGuides, yGuides);

        if (selectedItems.size() == 1 && o != juce::Point<float>())
        {
            // The drag is in the item's own axes and units.
            auto s = getFrameScale();
            auto turned = unrotated (o, getRotation());
            o = { turned.x / s.x, turned.y / s.y };
        }

        if (! isFinite (o))
        {
            // A frame without width or height has no scale to turn the
            // correction into: leave everything as after the previous step.
            restoreFramePlacement (placementBefore);
            emptyGuides();
            updateWidget();
            return;
        }

        delta -= o;
        moveFrame (delta);
    }

    for (auto* item : selectedItems)
    {
        if (selectedItems.size() > 1 || parentSpace)
            item->translateInParent (delta);
        else
            item->translateLocal (delta);
    }

    notifyItemTransforms();
    notifyTransforming (TransformType::move);
}

juce::Point<float> TransformerManager::computeScaleFactors (int handle, juce::Point<float> offset) const
{
    if (! juce::isPositiveAndBelow (handle, 9) || ! isFinite (offset))
        return {};

    auto bounds = getBounds();
    auto rotation = getRotation();
    auto c = getFramePoint (bounds, 4).transformedBy (baseTransform);
    auto unrotate = juce::AffineTransform::rotation (-rotation, c.x, c.y);

    auto h = getFramePoint (bounds, handle).transformedBy (baseTransform).transformedBy (unrotate);
    auto p = currentModifiers().isAltDown() ? c
                                            : getFramePoint (bounds, 8 - handle).transformedBy (baseTransform)
                                                                                 .transformedBy (unrotate);
    juce::Point<float> factors;

    if (keepProportions)
    {
        auto k = p.getDistanceFrom (h + offset) / p.getDistanceFrom (h);
        factors = { k, k };
    }
    else
    {
        // Each axis only where the handle can move along it, so that a middle
        // handle never divides by its zero distance across.
        auto scalesX = handle != 1 && handle != 4 && handle != 7;
        auto scalesY = handle != 3 && handle != 4 && handle != 5;
        factors.x = scalesX ? 1.0f + offset.x / (h.x - p.x) : 1.0f;
        factors.y = scalesY ? 1.0f + offset.y / (h.y - p.y) : 1.0f;
    }

    // A handle on top of its pivot (a frame without width or height) has no
    // factor; (0, 0) makes every caller ignore the step.
    return isFinite (factors) ? factors : juce::Point<float>();
}

void TransformerManager::scale (int handle, float angle, int distance)
{
    auto rotation = getRotation();
    auto c = angle - rotation + quarterTurn;
    juce::Point<float> v (std::cos (c) * (float) distance, std::sin (c) * (float) distance);

    auto f = computeScaleFactors (handle, v);

    if (! arePositiveFactors (f))
        return;

    auto bounds = getBounds();
    auto pivot = getFramePoint (bounds, currentModifiers().isAltDown() ? 4 : 8 - handle);
    auto placementBefore = getTransform();

    scaleLocal (f, pivot);
    updateWidget();

    if (snapping)
    {
        refreshSnapTargets();
        auto o = snapTargets.snap (getActiveHandlePoint(), xGuides, yGuides);

        if (currentModifiers().isShiftDown())
        {
            auto larger = std::abs (o.y) > std::abs (o.x) ? o.y : o.x;
            o = { larger, larger };
        }

        auto t = widget.getTransform();
        auto widgetScale = std::sqrt (std::abs (t.mat00 * t.mat11 - t.mat01 * t.mat10));

        if (widgetScale > 0.0f && std::isfinite (widgetScale))
            o /= widgetScale;

        f = computeScaleFactors (handle, v - unrotated (o, rotation));

        if (! arePositiveFactors (f))
        {
            // Keep the frame with the items, which stay as they were, so a
            // commit after this step still frames them.
            restoreFramePlacement (placementBefore);
            updateWidget();
            return;
        }

        scaleLocal (f, pivot);
        updateWidget();
    }

    for (auto* item : selectedItems)
    {
        if (selectedItems.size() == 1)
            item->scaleLocal (f, pivot);
        else
            item->scaleInParent (f, pivot);
    }

    notifyItemTransforms();
    notifyTransforming (TransformType::scale);
}

void TransformerManager::rotate (float angle)
{
    if (! std::isfinite (angle))
        return;

    if (currentModifiers().isShiftDown())
        angle = roundToRotationStep (angle);

    if (! applyRotation (angle))
        return;

    notifyItemTransforms();
    notifyTransforming (TransformType::rotate);
}

bool TransformerManager::applyRotation (float angle)
{
    auto centreOfBounds = integerCentre (getBounds());

    // The frame first (see setPosition): where it cannot turn, the items stay.
    if (selectedItems.size() == 1)
    {
        // One item: the angle is its new total rotation, about its own centre.
        auto p = centreOfBounds.toFloat().transformedBy (baseTransform);
        juce::Point<int> pivot ((int) p.x, (int) p.y);

        if (! rotateTo (angle, pivot))
            return false;

        for (auto* item : selectedItems)
            item->rotateTo (angle, pivot);
    }
    else
    {
        // Several: the frame is axis-aligned, and the angle is this gesture's turn.
        if (! rotateLocal (angle, centreOfBounds))
            return false;

        for (auto* item : selectedItems)
            item->rotateInParent (angle, centreOfBounds);
    }

    updateWidget();
    return true;
}

//==============================================================================
void TransformerManager::setPosition (juce::Point<float> p)
{
    if (selectedItems.isEmpty() || locked || ! isFinite (p))
        return;

    auto delta = p - getTransformedOutline().getBounds().getTopLeft();

    // The frame holds every selected item and moves as they do: where it
    // cannot be placed, neither can they, and the entry is refused whole
    // (the inspector then shows the values in effect again).
    if (! translateInParent (delta))
        return;

    for (auto* item : selectedItems)
        item->translateInParent (delta);

    if (! keepEntryOnCanvas())
        return;

    commitGesture();
    notifyTransforming (TransformType::move);
    notifyTransformEnded();
}

void TransformerManager::setScale (juce::Point<float> s)
{
    if (selectedItems.isEmpty() || locked)
        return;

    if (s.x > 0.001f && s.y > 0.001f)
    {
        auto current = getFrameScale();
        juce::Point<float> factors (s.x / current.x, s.y / current.y);

        // A frame without width or height has no current scale to divide by.
        if (arePositiveFactors (factors))
        {
            auto pivot = outline.getBounds().getCentre();

            // Refused whole, as a position beyond reach is (see setPosition).
            if (! scaleLocal (factors, pivot))
                return;

            for (auto* item : selectedItems)
            {
                if (selectedItems.size() == 1)
                    item->scaleLocal (factors, pivot);
                else
                    item->scaleInParent (factors, pivot);
            }

            if (! keepEntryOnCanvas())
                return;

            commitGesture();
        }
    }

    notifyTransforming (TransformType::scale);
    notifyTransformEnded();
}

void TransformerManager::setRotation (float radians)
{
    if (selectedItems.isEmpty() || locked || ! std::isfinite (radians))
        return;

    if (! applyRotation (radians) || ! keepEntryOnCanvas())
        return;

    commitGesture();
    notifyTransforming (TransformType::rotate);
    notifyTransformEnded();
}

bool TransformerManager::keepEntryOnCanvas()
{
    if (isSelectionOnCanvas())
        return true;

    TransformableComponent::cancelGesture();

    for (auto* item : selectedItems)
        item->cancelGesture();

    updateWidget();
    return false;
}

bool TransformerManager::isSelectionOnCanvas() const
{
    // Each item by its own outline: the frame of several is only their box,
    // and turned it may reach past the canvas while they do not.
    for (auto* item : selectedItems)
        if (! canvasBounds.contains (item->getTransformedOutline().getBounds()))
            return false;

    return true;
}

void TransformerManager::notifyTransforming (TransformType type)
{
    if (onTransforming != nullptr)
        onTransforming (type);
}

void TransformerManager::notifyTransformEnded()
{
    if (onTransformEnded != nullptr)
        onTransformEnded();
}

//==============================================================================
void TransformerManager::reevaluateSnapping()
{
    // The canvas answers with the magnet setting XOR Ctrl, so during a drag
    // Ctrl inverts the magnet without changing it.
    setSnapping (currentModifiers().isCtrlDown() != snapping);
}

void TransformerManager::handleDragStarted()
{
    snapTargetsStale = true;

    if (onDragStarted != nullptr)
        onDragStarted();
}

void TransformerManager::handleMove (juce::Point<int> offset)
{
    if (locked)
        return;

    reevaluateSnapping();

    if (currentModifiers().isShiftDown())
        offset = restrictToEightDirections (offset);

    move (offset.toFloat(), false);
}

void TransformerManager::handleNudge (juce::Point<int> step)
{
    if (locked)
        return;

    // A nudge is exact: it never snaps, and leaves the magnet as it was.
    auto wasSnapping = snapping;
    setSnapping (false);
    move (step.toFloat(), true);
    setSnapping (wasSnapping);
}

void TransformerManager::handleScale (int handle, float angle, int distance)
{
    if (locked)
        return;

    reevaluateSnapping();
    scale (handle, angle, distance);
}

void TransformerManager::handleRotate (float angle)
{
    if (locked)
        return;

    reevaluateSnapping();
    rotate (angle);
}

void TransformerManager::handleDragEnded()
{
    commitGesture();
    notifyTransformEnded();
}

void TransformerManager::handleClick (const juce::MouseEvent& e)
{
    // The items may change the selection from clickThrough, so work on copies.
    auto selected = selectedItems;

    for (int i = selected.size(); --i >= 0;)
        if (selected[i]->clickThrough (e))
            return;

    // Hidden items (the focals of Looks not shown, the slices of folded
    // screens) are not on screen: a click must not select or edit them.
    auto all = allItems;

    for (int i = all.size(); --i >= 0;)
        if (all[i] != nullptr && all[i]->isVisible() && all[i]->clickThrough (e))
            return;
}
