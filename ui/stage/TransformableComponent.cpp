#include "ui/stage/TransformableComponent.h"

#include <cmath>

TransformableComponent::TransformableComponent()
{
    setInterceptsMouseClicks (false, false);
}

TransformableComponent::~TransformableComponent() = default;

bool TransformableComponent::clickThrough (const juce::MouseEvent&)
{
    return false;
}

void TransformableComponent::setSelected (bool shouldBeSelected)
{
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

    auto bounds = outline.getBounds();
    auto x = juce::roundToInt (bounds.getX());
    auto y = juce::roundToInt (bounds.getY());
    setBounds (x, y, juce::roundToInt (bounds.getRight()) - x, juce::roundToInt (bounds.getBottom()) - y);

    if (applyPlacement (placement.transform))
    {
        committedRotation = placement.rotation;
    }
    else
    {
        applyPlacement ({});
        committedRotation = 0.0f;
    }

    updateCentre();
    commitGesture();
}

void TransformableComponent::setRectangleOutline (juce::Rectangle<float> rectangle)
{
    outline.clear();
    outline.startNewSubPath (rectangle.getX(), rectangle.getY());
    outline.lineTo (rectangle.getRight(), rectangle.getY());
    outline.lineTo (rectangle.getRight(), rectangle.getBottom());
    outline.lineTo (rectangle.getX(), rectangle.getBottom());
    outline.closeSubPath();

    setBounds (juce::roundToInt (rectangle.getX()), juce::roundToInt (rectangle.getY()),
               juce::roundToInt (rectangle.getWidth()), juce::roundToInt (rectangle.getHeight()));
    applyPlacement ({});
    committedRotation = 0.0f;
    gestureRotation = 0.0f;
    updateCentre();
    commitGesture();
}

//==============================================================================
bool TransformableComponent::translateInParent (juce::Point<float> delta)
{
    auto applied = applyPlacement (baseTransform.translated (delta));
    updateCentre();
    return applied;
}

bool TransformableComponent::translateLocal (juce::Point<float> delta)
{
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
    return rotateInParent (angle - committedRotation, pivot);
}

void TransformableComponent::commitGesture()
{
    committedRotation += gestureRotation;
    gestureRotation = 0.0f;
    baseTransform = getTransform();
}

//==============================================================================
juce::Path TransformableComponent::getTransformedOutline() const
{
    auto transformed = outline;
    transformed.applyTransform (getTransform());
    return transformed;
}

juce::Path TransformableComponent::getUnrotatedOutline() const
{
    auto unrotated = getTransformedOutline();
    auto pivot = unrotated.getBounds().getCentre();
    unrotated.applyTransform (juce::AffineTransform::rotation (-getRotation(), pivot.x, pivot.y));
    return unrotated;
}

bool TransformableComponent::intersectsRectangle (juce::Rectangle<int> band) const
{
    auto transformed = getTransformedOutline();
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
    centre = getTransformedOutline().getBounds().getCentre();
}
