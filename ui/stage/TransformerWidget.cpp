#include "ui/stage/TransformerWidget.h"

#include "ui/stage/TransformableComponent.h"

#include <cmath>

namespace
{
    // The bound that the stage items keep to as well.
    bool isPlaceable (float v)
    {
        return std::isfinite (v) && std::abs (v) < TransformableComponent::maxPlaceableCoordinate;
    }

    bool isPlaceable (juce::Point<float> p)
    {
        return isPlaceable (p.x) && isPlaceable (p.y);
    }

    bool isPlaceable (juce::Rectangle<float> r)
    {
        return isPlaceable (r.getTopLeft()) && isPlaceable (r.getBottomRight());
    }

    bool isFiniteTransform (const juce::AffineTransform& t)
    {
        return std::isfinite (t.mat00) && std::isfinite (t.mat01) && std::isfinite (t.mat02)
            && std::isfinite (t.mat10) && std::isfinite (t.mat11) && std::isfinite (t.mat12);
    }
}

//==============================================================================
// Caches nothing: the widget paints as any component does. It is there to
// drop the widget's repaints of its whole area while it is shown or hidden
// (or moved aside for that), which would repaint the whole stage; what the
// frame covers is repainted instead.
class TransformerWidget::RepaintFilter : public juce::CachedComponentImage
{
public:
    explicit RepaintFilter (TransformerWidget& w) : widget (w) {}

    void paint (juce::Graphics& g) override                     { widget.paintEntireComponent (g, false); }
    bool invalidateAll() override                               { return ! widget.showingOrHiding; }
    bool invalidate (const juce::Rectangle<int>&) override      { return true; }
    void releaseResources() override                            {}

private:
    TransformerWidget& widget;
};

//==============================================================================
TransformerWidget::TransformerWidget()
{
    setCachedComponentImage (new RepaintFilter (*this));
    setInterceptsMouseClicks (false, true);
    setWantsKeyboardFocus (true);

    handleColour = findColour (juce::TextEditor::backgroundColourId).brighter (0.12f);

    moveDragger = std::make_unique<Dragger>();
    addAndMakeVisible (*moveDragger);
    moveDragger->listeners.add (this);

    rotateDragger = std::make_unique<Dragger>();
    addAndMakeVisible (*rotateDragger);
    rotateDragger->listeners.add (this);

    for (int i = 0; i < numHandleDraggers; ++i)
    {
        auto* handle = handleDraggers.add (new Dragger());
        addChildComponent (handle);
        handle->listeners.add (this);
    }
}

TransformerWidget::~TransformerWidget() = default;

//==============================================================================
void TransformerWidget::setFrame (juce::Rectangle<float> newFrame, juce::AffineTransform newTransform,
                                  bool isMovable, bool isScalable, bool isRotatable)
{
    frame = newFrame;
    frameTransform = newTransform;
    movable = isMovable;
    scalable = isScalable;
    rotatable = isRotatable;
    update();
}

void TransformerWidget::setGuides (bool show, const juce::Array<float>& newYGuides, const juce::Array<float>& newXGuides)
{
    showGuides = show;
    yGuides = newYGuides;
    xGuides = newXGuides;
}

void TransformerWidget::setHandleColour (juce::Colour newColour)
{
    handleColour = newColour;
    repaintDrawnArea();
}

//==============================================================================
int TransformerWidget::handleSizeForZoom (float zoom)
{
    if (! std::isfinite (zoom) || zoom <= 0.0f)
        zoom = 1.0f;

    // At a very high zoom the size would truncate to 0 and the handles would
    // vanish; at an absurdly low one it would not fit an int.
    return (int) juce::jlimit (1.0f, 1.0e6f, 15.0f / zoom);
}

float TransformerWidget::getZoom() const
{
    auto* canvas = getParentComponent();

    if (canvas == nullptr)
        return 1.0f;

    auto t = canvas->getTransform();
    return std::sqrt (std::abs (t.mat00 * t.mat11 - t.mat01 * t.mat10));
}

void TransformerWidget::updateHandleSize()
{
    handleSize = handleSizeForZoom (getZoom());
}

std::array<juce::Point<float>, 10> TransformerWidget::getHandlePoints() const
{
    auto x = frame.getX(), y = frame.getY(), w = frame.getWidth(), h = frame.getHeight();
    auto place = [this] (float px, float py) { return juce::Point<float> (px, py).transformedBy (frameTransform); };

    std::array<juce::Point<float>, 10> points;

    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            points[(size_t) (row * 3 + column)] = place (x + w * 0.5f * (float) column, y + h * 0.5f * (float) row);

    // The rotate handle keeps a fixed distance on the canvas whatever the
    // frame's scale, so the distance is divided by the scale along the
    // diagonal. A zero-size or collapsed frame has no scale to measure: take 1.
    juce::Point<float> topLeft (x, y), centre (x + w / 2.0f, y + h / 2.0f);
    auto untransformedDiagonal = centre.getDistanceFrom (topLeft);
    auto s = untransformedDiagonal > 0.0f ? points[centreHandle].getDistanceFrom (points[0]) / untransformedDiagonal
                                          : 0.0f;

    if (! std::isfinite (s) || s <= 0.0f)
        s = 1.0f;

    auto a = 2.5f * (float) handleSize / s;
    points[rotateHandle] = place (frame.expanded (a).getCentreX(), y - a);
    return points;
}

juce::Rectangle<int> TransformerWidget::handleBoundsAround (juce::Point<float> point) const
{
    if (! isPlaceable (point))
        return {};

    return { (int) point.x - handleSize, (int) point.y - handleSize, 2 * handleSize, 2 * handleSize };
}

void TransformerWidget::update()
{
    auto canPlaceFrame = isPlaceable (frame) && isFiniteTransform (frameTransform) && ! frameTransform.isSingularity();

    // The dragger paints nothing, but moving a component repaints where it
    // was and where it goes, and a new size and a new transform pass through
    // a placement of the one with the other, which for a selection of another
    // shape may cover the whole stage. Hidden meanwhile, it repaints only
    // where it was; the frame repaints where it is drawn. A dragger that takes
    // a drag under way stays, so as not to lose the mouse.
    if (! isDragging)
        moveDragger->setVisible (false);

    if (canPlaceFrame)
    {
        moveDragger->setBounds (juce::roundToInt (frame.getX()), juce::roundToInt (frame.getY()),
                                juce::roundToInt (frame.getWidth()), juce::roundToInt (frame.getHeight()));
        moveDragger->setTransform (frameTransform);
    }
    else
    {
        // A transform without an inverse cannot place a component.
        moveDragger->setTransform ({});
        moveDragger->setBounds ({});
    }

    moveDragger->setVisible (movable && canPlaceFrame);

    updateHandleSize();
    auto points = getHandlePoints();

    placeHandleDragger (*rotateDragger, handleBoundsAround (points[rotateHandle]), rotatable && movable);

    for (int i = 0; i < numHandleDraggers; ++i)
    {
        if (i == centreHandle)
            continue;

        placeHandleDragger (*handleDraggers[i], handleBoundsAround (points[(size_t) i]), scalable);
    }

    repaintDrawnArea();
}

void TransformerWidget::placeHandleDragger (Dragger& dragger, juce::Rectangle<int> bounds, bool visible)
{
    // Moving a component that shows asks the window system whether its window
    // is minimised, a round trip to the X server for each handle at every step
    // of a drag. Hidden meanwhile, it repaints the same areas (where it was
    // and where it goes) without asking. The dragger a drag holds stays, so
    // as not to lose the mouse.
    if (dragger.getBounds() != bounds && ! dragger.isMouseButtonDown())
        dragger.setVisible (false);

    dragger.setBounds (bounds);
    dragger.setVisible (visible);
}

//==============================================================================
void TransformerWidget::setVisible (bool shouldBeVisible)
{
    if (shouldBeVisible == isVisible())
        return;

    if (shouldBeVisible)
    {
        {
            const juce::ScopedValueSetter<bool> quietly (showingOrHiding, true);
            juce::Component::setVisible (true);
        }

        repaintDrawnArea();
        return;
    }

    // Hidden, the widget can no longer repaint itself: where the frame was
    // is repainted now, and painted once it is hidden.
    for (auto& r : lastDrawnArea)
        repaint (r);

    lastDrawnArea.clear();

    // A component hidden repaints its whole area in its parent, past any
    // filter of its own: for that moment it stands beside the parent, where
    // that area is nothing.
    const juce::ScopedValueSetter<bool> quietly (showingOrHiding, true);
    auto placement = getTransform();
    juce::Component::setTransform (placement.translated (-(float) (getBoundsInParent().getRight() + 1), 0.0f));
    juce::Component::setVisible (false);
    juce::Component::setTransform (placement);
}

//==============================================================================
void TransformerWidget::paint (juce::Graphics& g)
{
    updateHandleSize();
    auto points = getHandlePoints();
    auto radius = (float) handleSize;

    if (isFiniteTransform (frameTransform))
    {
        juce::Path outline;
        outline.addRectangle (frame);
        outline.applyTransform (frameTransform);
        g.setColour (findColour (juce::TextEditor::outlineColourId));
        g.strokePath (outline, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    auto fillHandle = [&g, radius] (juce::Point<float> centre)
    {
        if (isPlaceable (centre))
            g.fillEllipse (centre.x - radius, centre.y - radius, radius * 2.0f, radius * 2.0f);
    };

    if (! isDragging)
    {
        g.setColour (handleColour);

        for (size_t i = 0; i < points.size(); ++i)
        {
            if (i == (size_t) centreHandle)
                continue;

            if (i == (size_t) rotateHandle ? rotatable : scalable)
                fillHandle (points[i]);
        }
    }

    if (isDragging && showGuides)
    {
        g.setColour (juce::Colours::white);

        for (auto y : yGuides)
            if (isPlaceable (y) && getWidth() > 0)
                g.fillRect (0, (int) y, getWidth(), 1);

        for (auto x : xGuides)
            if (isPlaceable (x) && getHeight() > 0)
                g.fillRect ((int) x, 0, 1, getHeight());

        fillHandle (juce::isPositiveAndBelow (activeHandle, (int) points.size()) ? points[(size_t) activeHandle]
                                                                                 : juce::Point<float>());
    }
}

bool TransformerWidget::keyPressed (const juce::KeyPress& key)
{
    juce::Point<int> step;
    auto code = key.getKeyCode();

    if      (code == juce::KeyPress::rightKey)  step = { 1, 0 };
    else if (code == juce::KeyPress::leftKey)   step = { -1, 0 };
    else if (code == juce::KeyPress::upKey)     step = { 0, -1 };
    else if (code == juce::KeyPress::downKey)   step = { 0, 1 };
    else return false;

    auto mods = key.getModifiers();

    if (mods.isShiftDown() && ! (mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown()))
        step *= 10;

    if (onNudge)
        onNudge (step);

    if (onDragEnded)
        onDragEnded();

    return true;
}

//==============================================================================
juce::RectangleList<int> TransformerWidget::getDrawnArea()
{
    juce::RectangleList<int> area;

    if (! isVisible())
        return area;

    updateHandleSize();

    // The outline's corners are handle points too.
    juce::Array<juce::Point<float>> drawnPoints;

    for (auto point : getHandlePoints())
        if (isPlaceable (point))
            drawnPoints.add (point);

    auto reach = juce::Rectangle<float>::findAreaContainingPoints (drawnPoints.getRawDataPointer(), drawnPoints.size());

    // A handle is about 15 pixels across on screen whatever the zoom: two
    // screen pixels beyond the handles and the lines cover their edges'
    // anti-aliasing.
    const auto spare = 2.0f * (float) handleSize / 15.0f + 1.0f;

    if (isPlaceable (reach))
        area.add (reach.expanded ((float) handleSize + spare).getSmallestIntegerContainer().getIntersection (getLocalBounds()));

    if (isDragging && showGuides)
    {
        const auto margin = (int) std::ceil (spare);

        for (auto y : yGuides)
            if (isPlaceable (y))
                area.add (juce::Rectangle<int> (0, (int) y - margin, getWidth(), 2 * margin + 1));

        for (auto x : xGuides)
            if (isPlaceable (x))
                area.add (juce::Rectangle<int> ((int) x - margin, 0, 2 * margin + 1, getHeight()));
    }

    return area;
}

void TransformerWidget::repaintDrawnArea()
{
    auto drawn = getDrawnArea();

    for (auto& r : lastDrawnArea)
        repaint (r);

    for (auto& r : drawn)
        repaint (r);

    lastDrawnArea.swapWith (drawn);
}

//==============================================================================
void TransformerWidget::startMoveDrag (const juce::MouseEvent& e)
{
    dragStarted (moveDragger.get(), e.getEventRelativeTo (moveDragger.get()));
}

void TransformerWidget::continueMoveDrag (const juce::MouseEvent& e)
{
    dragging (moveDragger.get(), e.getEventRelativeTo (moveDragger.get()));
}

void TransformerWidget::endMoveDrag (const juce::MouseEvent& e)
{
    dragEnded (e.getEventRelativeTo (moveDragger.get()));
}

void TransformerWidget::abandonDrag()
{
    isDragging = false;
    forwardedPress = false;
    activeHandle = -1;
    setGuides (false, {}, {});
    repaintDrawnArea();
}

int TransformerWidget::findNearestHandle (juce::Point<float> position) const
{
    auto points = getHandlePoints();
    auto best = points[0].getDistanceFrom (points[8]);
    int nearest = -1;

    for (size_t i = 0; i < points.size(); ++i)
    {
        auto distance = points[i].getDistanceFrom (position);

        if (distance < best)
        {
            nearest = (int) i;
            best = distance;
        }
    }

    return nearest;
}

void TransformerWidget::dragStarted (Dragger* dragger, const juce::MouseEvent& e)
{
    if (e.mods.isMiddleButtonDown())
    {
        // The canvas hands a middle-button press on to the viewport, which pans.
        if (auto* canvas = getParentComponent())
            canvas->mouseDown (e.getEventRelativeTo (canvas));

        forwardedPress = true;
        return;
    }

    grabCentre = dragger->getBounds().getCentre();

    auto nearest = findNearestHandle (e.getEventRelativeTo (this).getPosition().toFloat());

    if (nearest >= 0)
        activeHandle = nearest;

    if (onDragStarted)
        onDragStarted();
}

void TransformerWidget::dragging (Dragger* dragger, const juce::MouseEvent& e)
{
    if (e.mods.isMiddleButtonDown())
    {
        if (auto* canvas = getParentComponent())
            canvas->mouseDrag (e.getEventRelativeTo (canvas));

        return;
    }

    // Only movement makes a drag: the framework's mouseWasDraggedSinceMouseDown
    // also holds for a press held still longer than 300 ms, which is a click
    // (and the release below must agree with what the drag did).
    auto wasDragging = isDragging;
    isDragging = e.source.hasMovedSignificantlySincePressed();

    if (isDragging != wasDragging)
        repaintDrawnArea();

    if (! isDragging)
        return;

    auto offset = e.getOffsetFromDragStart();

    if (dragger == moveDragger.get())
    {
        // The move dragger carries the frame's transform, so this offset is
        // already in the frame's own coordinates.
        if (onMove)
            onMove (offset);
    }
    else if (dragger == rotateDragger.get())
    {
        handleRotateDrag (offset);
    }
    else
    {
        auto handle = handleDraggers.indexOf (dragger);

        if (handle >= 0)
            handleScaleDrag (handle, e);
    }
}

void TransformerWidget::handleScaleDrag (int handle, const juce::MouseEvent& e)
{
    // grabCentre is in this widget's coordinates (which are the canvas's), so
    // the mouse is measured in the same space.
    auto mouse = e.getEventRelativeTo (this).getPosition();
    auto angle = std::atan2 ((float) (grabCentre.x - mouse.x), (float) (mouse.y - grabCentre.y));

    if (onScale)
        onScale (handle, angle, e.getDistanceFromDragStart());
}

void TransformerWidget::handleRotateDrag (juce::Point<int> offset)
{
    auto centre = getHandlePoints()[centreHandle];
    auto handle = (grabCentre + offset).toFloat();
    auto angle = std::atan2 (handle.x - centre.x, centre.y - handle.y);

    if (std::isfinite (angle) && onRotate)
        onRotate (angle);
}

void TransformerWidget::dragEnded (const juce::MouseEvent& e)
{
    if (forwardedPress)
    {
        // A middle press went to the viewport's pan, and so does its release:
        // it is neither a click on the frame nor the end of a gesture here.
        forwardedPress = false;

        if (auto* canvas = getParentComponent())
            canvas->mouseUp (e.getEventRelativeTo (canvas));

        return;
    }

    isDragging = false;

    // The owner may rebuild the stage from these callbacks.
    juce::Component::SafePointer<TransformerWidget> safeThis (this);

    if (e.source.hasMovedSignificantlySincePressed())
    {
        if (onDragEnded)
            onDragEnded();
    }
    else if (onClick)
    {
        onClick (e);
    }

    if (safeThis == nullptr)
        return;

    setGuides (false, {}, {});
    activeHandle = -1;
    repaintDrawnArea();
}
