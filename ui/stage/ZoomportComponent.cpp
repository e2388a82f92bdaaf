/*
 * Zooms and pans one owned content component by changing its affine transform, and keeps the scale
 * strictly between minZoom and maxZoom. The wheel, a pinch and the Ctrl keys all go through
 * zoomAroundMouse and zoomAbout; setZoom and zoomToFit set the scale directly. A press either pans
 * or draws the rubber band until it is released, depending on pressPans, which mouseDown latches.
 * The flags temporaryPan, spaceBarPan and spaceBarReleasedDuringPan record which source turned pan
 * mode on, so that only that source turns it off again.
 */
#include "ui/stage/ZoomportComponent.h"

#include <cmath>

ZoomportComponent::ZoomportComponent()
{
    isSpaceBarDown = [] { return juce::KeyPress::isKeyCurrentlyDown (juce::KeyPress::spaceKey); };

    // The band is a TextButton drawn with a transparent outline, so at half alpha it shows only as
    // a translucent fill.
    rubberBandLook.setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
    rubberBand.setLookAndFeel (&rubberBandLook);
    rubberBand.setAlpha (0.5f);
    rubberBand.setInterceptsMouseClicks (false, false);
    addChildComponent (rubberBand);
}

ZoomportComponent::~ZoomportComponent()
{
    // Clears the band's pointer to rubberBandLook before either member is destroyed.
    rubberBand.setLookAndFeel (nullptr);
}

//==============================================================================
float ZoomportComponent::scaleOf (const juce::AffineTransform& t)
{
    // The scale is the square root of the absolute determinant, which ignores rotation and
    // translation: scale (2, 2) has determinant 4, which gives 2.
    return std::sqrt (std::abs (t.mat00 * t.mat11 - t.mat01 * t.mat10));
}

float ZoomportComponent::getContentScale() const
{
    return content != nullptr ? scaleOf (content->getTransform()) : 1.0f;
}

float ZoomportComponent::wheelFactor (float deltaY)
{
    // A delta of 0.2 gives 1.2, and a delta of -0.7 is clamped to 0.5.
    return juce::jlimit (0.5f, 1.5f, 1.0f + deltaY);
}

void ZoomportComponent::setContent (ZoomableComponent* newContent)
{
    if (content != nullptr)
        removeChildComponent (content.get());

    // The reset deletes the previous content, which was removed as a child just before.
    content.reset (newContent);

    if (content == nullptr)
        return;

    addAndMakeVisible (*content);
    // Records the content's click settings so that setPanMode can restore them when panning ends.
    content->getInterceptsMouseClicks (contentClicksSelf, contentClicksChildren);
    zoomToFit (1.0f);
    rubberBand.toFront (false);
}

void ZoomportComponent::zoomToFit (float factor)
{
    if (content == nullptr || content->getWidth() < 1 || content->getHeight() < 1)
        return;

    // A viewport 800 wide and content 1600 wide with a factor of 1 give 800 / 1600 * 0.75 = 0.375.
    auto s = (float) getWidth() / (float) content->getWidth() * factor * 0.75f;

    if (! (s > 0.0f) || ! std::isfinite (s))
        return;

    // A fit beyond the zoom range would leave every later step refused.
    s = juce::jlimit (minZoom, maxZoom, s);

    // The transform is cleared first so that centring works on the untransformed bounds. The scale
    // then pivots on the content's centre, so the content stays centred.
    content->setTransform ({});
    content->setCentreRelative (0.5f, 0.5f);

    auto bounds = content->getBounds();
    auto cx = (float) (bounds.getX() + bounds.getWidth() / 2);
    auto cy = (float) (bounds.getY() + bounds.getHeight() / 2);
    content->setTransform (juce::AffineTransform::scale (s, s, cx, cy));

    // Unlike a reported zoomAbout, this tells only onZoomChanged and does not call
    // content->zoomChanged.
    if (onZoomChanged != nullptr)
        onZoomChanged (getContentScale());
}

void ZoomportComponent::zoomAbout (float factor, juce::Point<float> pivot, bool report)
{
    if (content == nullptr)
        return;

    // The step is applied before the current transform, in the content's untransformed space, so
    // the point at pivot stays put on screen.
    auto candidate = juce::AffineTransform::scale (factor, factor, pivot.x, pivot.y).followedBy (content->getTransform());
    auto candidateScale = scaleOf (candidate);

    // The bounds are strict: at 9.5 a factor of 1.1 would give 10.45 and is refused, and exactly
    // 10 is refused as well.
    if (candidateScale > minZoom && candidateScale < maxZoom)
        content->setTransform (candidate);

    if (report)
    {
        // The zoom is reported even after a refused step, so listeners show the zoom that is still
        // in effect.
        content->zoomChanged();

        if (onZoomChanged != nullptr)
            onZoomChanged (getContentScale());
    }

    repaint();
}

void ZoomportComponent::zoomAroundMouse (float factor)
{
    if (content == nullptr)
        return;

    auto pivot = content->getMouseXYRelative().toFloat() + content->getPosition().toFloat();
    zoomAbout (factor, pivot, true);
}

void ZoomportComponent::setZoom (float scale)
{
    if (content == nullptr)
        return;

    auto current = getContentScale();

    // The check guards against a zero or negative current scale and a non-finite ratio. A current
    // scale of 0.5 and a target of 2 give a step of 4.
    if (! (current > 0.0f) || ! std::isfinite (scale / current))
        return;

    // The viewport's centre is mapped through the inverse transform into content space, which is
    // the pivot form zoomAbout expects.
    auto pivot = content->getLocalPoint (this, getLocalBounds().getCentre().toFloat())
               + content->getPosition().toFloat();
    zoomAbout (scale / current, pivot, false);
}

void ZoomportComponent::translateContent (juce::Point<float> d)
{
    if (content == nullptr)
        return;

    // The translation precedes the transform, so d is in content units: at zoom 2, a d of 10 moves
    // the content 20 pixels on screen.
    content->setTransform (juce::AffineTransform::translation (d).followedBy (content->getTransform()));
    repaint();
}

void ZoomportComponent::setPanMode (bool shouldPan, juce::Component* cursorOwner)
{
    panMode = shouldPan;

    if (cursorOwner != nullptr)
        cursorOwner->setMouseCursor (panMode ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::NormalCursor);

    if (content != nullptr)
    {
        if (panMode)
            content->setInterceptsMouseClicks (false, false);
        else
            content->setInterceptsMouseClicks (contentClicksSelf, contentClicksChildren);
    }

    // Nothing drawn shows the mode, and this is called whenever a modifier
    // key goes down or up: a repaint would paint the whole stage for it.
    if (onPanModeChanged != nullptr)
        onPanModeChanged (panMode);
}

//==============================================================================
void ZoomportComponent::resized()
{
    zoomToFit (1.0f);
}

void ZoomportComponent::mouseDown (const juce::MouseEvent& e)
{
    if (content == nullptr)
        return;

    // A middle press during a pan of the hand tool or the space bar leaves
    // that pan to them: its release must not end it.
    if (e.mods.isMiddleButtonDown() && ! panMode)
    {
        // This middle-button pan is marked temporary, so mouseUp turns pan mode off again.
        temporaryPan = true;
        setPanMode (true, e.originalComponent);
    }

    // The press pans or draws the band to its end, whatever the space bar
    // does meanwhile.
    pressPans = panMode;
    // Resets the offset so that panStep measures from this press.
    lastDragOffset = {};
}

void ZoomportComponent::panStep (const juce::MouseEvent& e)
{
    if (content == nullptr)
        return;

    auto offset = e.getEventRelativeTo (content.get()).getOffsetFromDragStart();
    // Only the change since the last step is applied, so the movement is not added twice.
    translateContent ((offset - lastDragOffset).toFloat());
    lastDragOffset = offset;
}

void ZoomportComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (pressPans)
    {
        rubberBand.setVisible (false);
        panStep (e);
        return;
    }

    if (e.mods.isMiddleButtonDown())
        return;

    auto local = e.getEventRelativeTo (this);
    // Building the rectangle from two points keeps the band valid whatever the direction of the
    // drag.
    rubberBand.setBounds (juce::Rectangle<int> (local.getMouseDownPosition(), local.getPosition()));
    rubberBand.setVisible (true);
}

void ZoomportComponent::mouseUp (const juce::MouseEvent& e)
{
    if (pressPans)
    {
        pressPans = false;
        // A last step applies any movement made up to the release.
        panStep (e);

        if (temporaryPan)
        {
            setPanMode (false, e.originalComponent);
            temporaryPan = false;
        }
        else if (spaceBarReleasedDuringPan)
        {
            // The space bar was let go mid-drag, so pan mode ends now that the press is over.
            setPanMode (false, e.originalComponent);
        }

        spaceBarReleasedDuringPan = false;
        return;
    }

    if (rubberBand.isVisible())
    {
        if (content != nullptr)
            content->rubberBandSelected (content->getLocalArea (this, rubberBand.getBounds()), e.mods);

        rubberBand.setVisible (false);
    }
}

void ZoomportComponent::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    zoomAroundMouse (wheelFactor (wheel.deltaY));
}

void ZoomportComponent::mouseMagnify (const juce::MouseEvent&, float scaleFactor)
{
    zoomAroundMouse (scaleFactor);
}

//==============================================================================
bool ZoomportComponent::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // The two steps are not inverses: 1.1 * 0.9 = 0.99, so one of each leaves the zoom 1% lower.
    if (key == juce::KeyPress ('=', juce::ModifierKeys::ctrlModifier, 0))
    {
        zoomAroundMouse (1.1f);
        return true;
    }

    if (key == juce::KeyPress ('-', juce::ModifierKeys::ctrlModifier, 0))
    {
        zoomAroundMouse (0.9f);
        return true;
    }

    return false;
}

bool ZoomportComponent::keyStateChanged (bool, juce::Component* originatingComponent)
{
    // The key state is polled rather than taken from the isKeyDown argument, because that argument
    // does not say which key changed.
    auto held = isSpaceBarDown != nullptr && isSpaceBarDown();

    // Only a pan the space bar started ends with its release: a hand-tool pan
    // survives every other key.
    if (held && ! panMode)
    {
        spaceBarPan = true;
        setPanMode (true, originatingComponent);
    }
    else if (held && spaceBarReleasedDuringPan)
    {
        // Held again before the pan's press ended: the pan mode stays.
        spaceBarReleasedDuringPan = false;
        spaceBarPan = true;
    }
    else if (! held && spaceBarPan)
    {
        spaceBarPan = false;

        // A pan under way goes on to the release of its press.
        if (pressPans)
            spaceBarReleasedDuringPan = true;
        else if (panMode)
            setPanMode (false, originatingComponent);
    }

    // Returning true while the space bar is held consumes the key change.
    return held;
}
