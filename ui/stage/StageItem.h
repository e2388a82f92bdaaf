#pragma once

#include "ui/stage/TransformableComponent.h"

/**
    A component on the stage canvas that stands for a model object: an Arena
    slice, a focal, the background guide or the canvas's origin marker.

    Its component id is the decimal text of the object's id. It takes clicks
    for itself and its children, but what a press, drag or release does is the
    canvas's business: they go on to the parent unchanged, in this item's own
    coordinates.
*/
class StageItem : public TransformableComponent
{
public:
    StageItem();
    ~StageItem() override;

    void mouseEnter (const juce::MouseEvent&) override {}
    void mouseExit (const juce::MouseEvent&) override {}
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    /** Strokes the outline in white while selected. */
    void paint (juce::Graphics& g) override;
    void resized() override {}

    /** A click on the transformer's frame that lands on this item's outline
        is handed to the canvas as a press there.
    */
    bool clickThrough (const juce::MouseEvent& e) override;

    /** The selection shows in the painting, so a change repaints the item. */
    void setSelected (bool shouldBeSelected) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StageItem)
};
