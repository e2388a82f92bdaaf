/*
 * Keeps an outline path and places it on the canvas through the component's own transform, with
 * every placement checked by applyPlacement. A gesture builds each step from baseTransform, and
 * commitGesture folds that step's matrix and rotation into the committed state, while
 * cancelGesture puts the committed state back. The placed outline and the unrotated area are
 * cached beside the matrix they were computed for and rebuilt when it differs or the outline is
 * reset. Rubber-band tests read the placed outline, while hitTest reads the raw outline in the
 * component's own coordinates.
 */
#include "ui/stage/TransformableComponent.h"

#include <cmath>

TransformableComponent::TransformableComponent()
{
    // Clicks are off by default, and hitTest reports no hit until a subclass turns them on.
    setInterceptsMouseClicks (false, false);
}

TransformableComponent::~TransformableComponent() = default;

bool TransformableComponent::clickThrough (const juce::MouseEvent&)
{
    return false;
}

void TransformableComponent::setSelected (bool shouldBeSelected)
{
    // An unchanged flag returns here, so onSelectionChanged fires only on a real change.
    if (selected == shouldBeSelected)
        return;

    selected = shouldBeSelected;

    if (onSelectionChanged != nullptr)
        onSelectionChanged (selected);
}

//==============================================================================
void TransformableComponent::setOutline (const juce::Path& newOutline, const Transform& placement)
{
    outline = newOutline;
    // Both caches key only on the matrix, so the same matrix over a new outline would otherwise
    // return the old results.
    measuredArea.valid = false;
    placedOutline.valid = false;

    auto bounds = outline.getBounds();
    auto x = juce::roundToInt (bounds.getX());
    auto y = juce::roundToInt (bounds.getY());
    // Each edge is rounded on its own and the size is taken between them: an outline from x 0.4 to
    // 10.6 gives x 0 and width 11.
    setBounds (x, y, juce::roundToInt (bounds.getRight()) - x, juce::roundToInt (bounds.getBottom()) - y);

    if (applyPlacement (placement.transform))
    {
        committedRotation = placement.rotation;
    }
    else
    {
        // A matrix that is not invertible or not placeable falls back to the identity and zero
        // rotation.
        applyPlacement ({});
        committedRotation = 0.0f;
    }

    updateCentre();
    // This makes the new placement baseTransform, the start of the next gesture.
    commitGesture();
}

bool TransformableComponent::isPlacedAs (const juce::Path& shape, const Transform& placement) const
{
    // The rotation is compared bit for bit, so one differing only in its last bit still counts as
    // a change.
    return gestureRotation == 0.0f && juce::exactlyEqual (committedRotation, placement.rotation)
        && getTransform() == placement.transform && outline == shape;
}

void TransformableComponent::setRectangleOutline (juce::Rectangle<float> rectangle)
{
    measuredArea.valid = false;
    placedOutline.valid = false;
    outline.clear();
    outline.startNewSubPath (rectangle.getX(), rectangle.getY());
    outline.lineTo (rectangle.getRight(), rectangle.getY());
    outline.lineTo (rectangle.getRight(), rectangle.getBottom());
    outline.lineTo (rectangle.getX(), rectangle.getBottom());
    outline.closeSubPath();

    setBounds (juce::roundToInt (rectangle.getX()), juce::roundToInt (rectangle.getY()),
               juce::roundToInt (rectangle.getWidth()), juce::roundToInt (rectangle.getHeight()));
    // The rectangle's own coordinates are used as they stand, so the identity places it.
    applyPlacement ({});
    committedRotation = 0.0f;
    gestureRotation = 0.0f;
    updateCentre();
    commitGesture();
}

//==============================================================================
bool TransformableComponent::translateInParent (juce::Point<float> delta)
{
    // The delta follows baseTransform, in canvas units, and replaces rather than adds to earlier
    // steps: base translation (10, 0) with delta (5, 0) gives (15, 0) at every step.
    auto applied = applyPlacement (baseTransform.translated (delta));
    updateCentre();
    return applied;
}

bool TransformableComponent::translateLocal (juce::Point<float> delta)
{
    // The delta comes before baseTransform, so it is scaled and turned by it: under a base scale
    // of 2, delta (5, 0) moves the outline 10 canvas units.
    auto applied = applyPlacement (juce::AffineTransform::translation (delta).followedBy (baseTransform));
    updateCentre();
    return applied;
}

bool TransformableComponent::scaleInParent (juce::Point<float> factors, juce::Point<float> pivot)
{
    auto applied = applyPlacement (baseTransform.followedBy (juce::AffineTransform::scale (factors.x, factors.y, pivot.x, pivot.y)));
    updateCentre();
    return applied;
}

bool TransformableComponent::scaleLocal (juce::Point<float> factors, juce::Point<float> pivot)
{
    auto applied = applyPlacement (juce::AffineTransform::scale (factors.x, factors.y, pivot.x, pivot.y).followedBy (baseTransform));
    updateCentre();
    return applied;
}

bool TransformableComponent::rotateInParent (float angle, juce::Point<int> pivot)
{
    auto rotation = juce::AffineTransform::rotation (angle, (float) pivot.x, (float) pivot.y);

    // A refused step leaves the previous step's matrix and gestureRotation as they were.
    if (! applyPlacement (baseTransform.followedBy (rotation)))
        return false;

    gestureRotation = angle;
    return true;
}

bool TransformableComponent::rotateLocal (float angle, juce::Point<int> pivot)
{
    auto rotation = juce::AffineTransform::rotation (angle, (float) pivot.x, (float) pivot.y);

    if (! applyPlacement (rotation.followedBy (baseTransform)))
        return false;

    gestureRotation = angle;
    return true;
}

bool TransformableComponent::rotateTo (float angle, juce::Point<int> pivot)
{
    // The turn is the difference from the committed rotation, so getRotation then returns angle:
    // committed 0.5 and angle 0.8 turn by 0.3.
    return rotateInParent (angle - committedRotation, pivot);
}

void TransformableComponent::commitGesture()
{
    committedRotation += gestureRotation;
    gestureRotation = 0.0f;
    baseTransform = getTransform();
}

void TransformableComponent::cancelGesture()
{
    // The committed placement was applied once, so it can be again.
    setTransform (baseTransform);
    gestureRotation = 0.0f;
    updateCentre();
}

//==============================================================================
const juce::Path& TransformableComponent::getTransformedOutline() const
{
    auto placement = getTransform();

    // The path is rebuilt only when the cache is empty or the matrix differs.
    if (! placedOutline.valid || placedOutline.placement != placement)
    {
        placedOutline.path = outline;
        placedOutline.path.applyTransform (placement);
        placedOutline.placement = placement;
        placedOutline.valid = true;
    }

    return placedOutline.path;
}

juce::Rectangle<float> TransformableComponent::getPlacedBounds() const
{
    // The four corners of the outline's box are placed, so when turned this box may be larger than
    // the placed outline's bounds, but it always holds them.
    return outline.getBounds().transformedBy (getTransform());
}

juce::Path TransformableComponent::getUnrotatedOutline() const
{
    auto unrotated = getTransformedOutline();
    // The turn back is about the centre of the placed bounds, so the unrotated outline stays
    // centred where the placed one is.
    auto pivot = unrotated.getBounds().getCentre();
    unrotated.applyTransform (juce::AffineTransform::rotation (-getRotation(), pivot.x, pivot.y));
    return unrotated;
}

float TransformableComponent::getUnrotatedArea() const
{
    auto placement = getTransform();
    auto rotation = getRotation();

    if (! measuredArea.valid || measuredArea.placement != placement || ! juce::exactlyEqual (measuredArea.rotation, rotation))
    {
        auto bounds = getUnrotatedOutline().getBounds();
        measuredArea = { placement, rotation, bounds.getWidth() * bounds.getHeight(), true };
    }

    return measuredArea.area;
}

bool TransformableComponent::intersectsRectangle (juce::Rectangle<int> band) const
{
    // An outline lies within the item's placed bounds: a band that does not
    // meet them neither crosses nor encloses it.
    if (! getPlacedBounds().expanded (1.0f).intersects (band.toFloat().expanded (1.0f)))
        return false;

    auto& transformed = getTransformedOutline();
    auto r = band.toFloat();

    const juce::Line<float> edges[] {
        { r.getTopLeft(), r.getTopRight() },
        { r.getTopRight(), r.getBottomRight() },
        { r.getBottomRight(), r.getBottomLeft() },
        { r.getBottomLeft(), r.getTopLeft() }
    };

    for (auto& edge : edges)
        if (transformed.intersectsLine (edge, 1.0f))
            return true;

    // No edge crossed means the band either encloses the outline or lies inside it; only the first
    // counts, tested on the bounds rounded to whole units.
    auto bounds = transformed.getBounds();
    auto left = juce::roundToInt (bounds.getX());
    auto top = juce::roundToInt (bounds.getY());
    auto width = juce::roundToInt (bounds.getWidth());
    auto height = juce::roundToInt (bounds.getHeight());

    return left >= band.getX() && top >= band.getY()
        && left + width <= band.getRight() && top + height <= band.getBottom();
}

bool TransformableComponent::hitTest (int x, int y)
{
    bool clicksOnThis = false, clicksOnChildren = false;
    getInterceptsMouseClicks (clicksOnThis, clicksOnChildren);

    // The tolerance of 1 lets a click just off the edge still hit.
    return clicksOnThis && outline.contains ((float) x, (float) y, 1.0f);
}

//==============================================================================
bool TransformableComponent::isPlaceable (juce::Rectangle<float> area)
{
    auto placeable = [] (float v) { return std::isfinite (v) && std::abs (v) < maxPlaceableCoordinate; };

    return placeable (area.getX()) && placeable (area.getY()) && placeable (area.getRight()) && placeable (area.getBottom());
}

bool TransformableComponent::applyPlacement (const juce::AffineTransform& placement)
{
    // The rotation of 0 plays no part here, since only the matrix is checked.
    if (! Transform { placement, 0.0f }.isInvertible())
        return false;

    // The transformed bounds hold every point of the outline.
    if (! isPlaceable (outline.getBoundsTransformed (placement)))
        return false;

    setTransform (placement);
    return true;
}

void TransformableComponent::updateCentre()
{
    // The centre is that of the placed outline's bounds, measured after the placement is applied.
    centre = getTransformedOutline().getBounds().getCentre();
}
