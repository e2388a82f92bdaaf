#pragma once

#include "ui/stage/ZoomableComponent.h"

#include <functional>
#include <memory>

/**
    Shows one large ZoomableComponent through a scale-and-translate transform.

    The wheel, a pinch and Ctrl+"=" / Ctrl+"-" zoom about the mouse; the zoom
    stays strictly between 0.01 and 10. The middle button pans while held, and
    so does the space bar; the owner switches the hand tool on and off through
    setPanMode. While panning, the content takes no clicks, so every press
    reaches the viewport.
*/
class ZoomportComponent : public juce::Component,
                          public juce::KeyListener
{
public:
    static constexpr float minZoom = 0.01f;
    static constexpr float maxZoom = 10.0f;

    ZoomportComponent();
    ~ZoomportComponent() override;

    /** Told the content's new scale. */
    std::function<void (float)> onZoomChanged;
    /** Told the new pan mode. */
    std::function<void (bool)> onPanModeChanged;

    /** Whether the space bar is held right now; tests replace it. */
    std::function<bool()> isSpaceBarDown;

    /** Takes ownership of the content (deleting the previous one) and fits it. */
    void setContent (ZoomableComponent* newContent);
    ZoomableComponent* getContent() const noexcept      { return content.get(); }

    /** Centres the content and scales it so that its width times factor fills
        three quarters of the viewport's width, within the zoom range.
    */
    void zoomToFit (float factor);

    /** An absolute zoom about the viewport's centre; not reported. */
    void setZoom (float scale);

    /** A relative zoom about the mouse pointer; reported. */
    void zoomAroundMouse (float factor);

    /** One zoom step about pivot (content coordinates plus the content's
        position). A step that would leave the zoom range is refused; with
        report, the zoom is reported either way.
    */
    void zoomAbout (float factor, juce::Point<float> pivot, bool report);

    /** Pans by d in content units. */
    void translateContent (juce::Point<float> d);

    /** Turns panning on or off; cursorOwner shows the dragging hand while on. */
    void setPanMode (bool shouldPan, juce::Component* cursorOwner);
    bool isPanMode() const noexcept                     { return panMode; }

    /** The content's scale: 1 without a transform. */
    float getContentScale() const;

    juce::Component& getRubberBand() noexcept           { return rubberBand; }

    void paint (juce::Graphics&) override {}
    void resized() override;
    void mouseEnter (const juce::MouseEvent&) override {}
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void mouseMagnify (const juce::MouseEvent& e, float scaleFactor) override;

    // KeyListener; the component's own key callbacks stay as they are.
    using juce::Component::keyPressed;
    using juce::Component::keyStateChanged;
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;
    bool keyStateChanged (bool isKeyDown, juce::Component* originatingComponent) override;

    /** The wheel's zoom factor: 1 + delta y, within 0.5 and 1.5. */
    static float wheelFactor (float deltaY);

private:
    static float scaleOf (const juce::AffineTransform& t);
    void panStep (const juce::MouseEvent& e);

    // Declared before the band, which uses it until it is gone.
    juce::LookAndFeel_V4 rubberBandLook;
    std::unique_ptr<ZoomableComponent> content;
    juce::Point<int> lastDragOffset;
    juce::TextButton rubberBand;
    bool panMode = false;
    bool contentClicksSelf = true, contentClicksChildren = true;
    bool temporaryPan = false;
    bool spaceBarPan = false;
    // The press under way pans (rather than drawing the band); and the
    // space bar that held the pan mode was let go before its release.
    bool pressPans = false;
    bool spaceBarReleasedDuringPan = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZoomportComponent)
};
