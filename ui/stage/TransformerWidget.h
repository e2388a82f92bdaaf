#pragma once

#include "ui/stage/Dragger.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

/**
    The selection frame on the stage canvas with its handles and snap guides.

    It covers the whole canvas, so its coordinates are canvas units. Invisible
    draggers are its hit areas: one over the frame (move), one on the rotate
    handle and one on each of the nine handle points (the centre one is never
    shown). Presses, drags and arrow keys become the seven callbacks below;
    the owner (the transformer manager) decides what they do and hands the
    frame back through setFrame.
*/
class TransformerWidget : public juce::Component,
                          public Dragger::Listener
{
public:
    static constexpr int numHandleDraggers = 9;
    static constexpr int centreHandle = 4;
    static constexpr int rotateHandle = 9;

    TransformerWidget();
    ~TransformerWidget() override;

    /** A drag began on one of the draggers. */
    std::function<void()> onDragStarted;
    /** Offset of a frame drag since the press, in the frame's own coordinates. */
    std::function<void (juce::Point<int>)> onMove;
    /** Arrow-key step, canvas units. */
    std::function<void (juce::Point<int>)> onNudge;
    /** Handle index, direction of the drag as an angle, and its length. */
    std::function<void (int, float, int)> onScale;
    /** Clockwise angle of the rotate handle about the frame centre, from straight up. */
    std::function<void (float)> onRotate;
    /** A drag or a nudge ended. */
    std::function<void()> onDragEnded;
    /** A press and release without a drag. */
    std::function<void (const juce::MouseEvent&)> onClick;

    void setFrame (juce::Rectangle<float> newFrame, juce::AffineTransform newTransform,
                   bool isMovable, bool isScalable, bool isRotatable);
    void setGuides (bool show, const juce::Array<float>& newYGuides, const juce::Array<float>& newXGuides);
    void setHandleColour (juce::Colour newColour);

    /** Points 0 to 8 row by row over the frame (4 is the centre, 8 - i lies
        opposite i) and point 9, the rotate handle; canvas units.
    */
    std::array<juce::Point<float>, 10> getHandlePoints() const;

    /** Lays the draggers out over the frame and its handles at the current zoom. */
    void update();

    /** Let a press and drag on a stage item move the frame as if it had landed on it. */
    void startMoveDrag (const juce::MouseEvent& e);
    void continueMoveDrag (const juce::MouseEvent& e);
    void endMoveDrag (const juce::MouseEvent& e);

    /** Forgets a drag whose release will never arrive (the component that
        took the press was deleted), without reporting anything.
    */
    void abandonDrag();

    /** Repaints what the widget drew last and what it draws now, and nothing
        else: the widget covers the whole stage, and repainting all of it
        paints every item on the stage again.
    */
    void repaintDrawnArea();

    /** Where the widget draws, in its own coordinates. */
    juce::RectangleList<int> getDrawnArea();

    int getActiveHandle() const noexcept                 { return activeHandle; }
    int getHandleSize() const noexcept                   { return handleSize; }
    bool isDraggingNow() const noexcept                  { return isDragging; }
    juce::Rectangle<float> getFrame() const noexcept     { return frame; }
    juce::AffineTransform getFrameTransform() const noexcept { return frameTransform; }
    juce::Colour getHandleColour() const noexcept        { return handleColour; }

    Dragger& getMoveDragger() noexcept                   { return *moveDragger; }
    Dragger& getRotateDragger() noexcept                 { return *rotateDragger; }
    Dragger& getHandleDragger (int index)
    {
        jassert (juce::isPositiveAndBelow (index, numHandleDraggers));
        return *handleDraggers[juce::jlimit (0, numHandleDraggers - 1, index)];
    }

    /** Half the side of a handle square at this zoom: about 15 pixels on screen, never below 1. */
    static int handleSizeForZoom (float zoom);

    /** Shows or hides the frame, repainting only where it is drawn and where
        it was: the framework repaints a component shown or hidden whole, and
        the widget covers the whole stage.
    */
    void setVisible (bool shouldBeVisible) override;

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;

    // Dragger::Listener
    void dragStarted (Dragger* dragger, const juce::MouseEvent& e) override;
    void dragging (Dragger* dragger, const juce::MouseEvent& e) override;
    void dragEnded (const juce::MouseEvent& e) override;

private:
    class RepaintFilter;

    float getZoom() const;
    void updateHandleSize();
    juce::Rectangle<int> handleBoundsAround (juce::Point<float> point) const;
    void placeHandleDragger (Dragger& dragger, juce::Rectangle<int> bounds, bool visible);
    int findNearestHandle (juce::Point<float> position) const;
    void handleScaleDrag (int handle, const juce::MouseEvent& e);
    void handleRotateDrag (juce::Point<int> offset);

    juce::Rectangle<float> frame;
    juce::AffineTransform frameTransform;
    int handleSize = 15;
    bool scalable = false;
    bool movable = false;
    bool rotatable = false;
    bool isDragging = false;
    bool forwardedPress = false;
    std::unique_ptr<Dragger> moveDragger;
    std::unique_ptr<Dragger> rotateDragger;
    juce::OwnedArray<Dragger> handleDraggers;
    juce::Point<int> grabCentre;
    bool showGuides = false;
    juce::Array<float> yGuides;
    juce::Array<float> xGuides;
    int activeHandle = -1;
    juce::Colour handleColour;
    juce::RectangleList<int> lastDrawnArea;
    // Set while the widget is shown or hidden: its own repaints of its whole
    // area are dropped then (see RepaintFilter).
    bool showingOrHiding = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransformerWidget)
};
