#include "ui/stage/SliceStageItem.h"

#include "app/Palette.h"
#include "resolume/PathGeometry.h"

SliceStageItem::SliceStageItem()
{
    scalable = true;
    rotatable = true;
}

SliceStageItem::~SliceStageItem() = default;

juce::Font SliceStageItem::getNameFont (int itemHeight)
{
    auto height = juce::jlimit (12.0f, 32.0f, (float) itemHeight / 2.0f);
    return juce::FontOptions (height, juce::Font::bold);
}

void SliceStageItem::paintRectangle (juce::Graphics& g, juce::Rectangle<float> rectangle, juce::Colour fill)
{
    // What filling and stroking the outline paints, with mitred corners, drawn
    // as rectangles: the renderer fills those straight into the window, where
    // a path is rasterised first. Most slices are rectangles, and a stage of
    // thousands of them repaints noticeably faster.
    g.setColour (fill);
    g.fillRect (rectangle);

    g.setColour (Palette::background);
    auto edge = rectangle.expanded (edgeThickness / 2.0f);

    for (auto strip : { edge.removeFromTop (edgeThickness), edge.removeFromBottom (edgeThickness),
                        edge.removeFromLeft (edgeThickness), edge.removeFromRight (edgeThickness) })
        g.fillRect (strip);
}

bool SliceStageItem::isNameShown() const
{
    if (! isSelected())
        return false;

    auto nameWidth = juce::TextLayout::getStringWidth (getNameFont (getHeight()), getName());
    return nameWidth < 0.9f * (float) getWidth();
}

void SliceStageItem::paint (juce::Graphics& g)
{
    auto fill = isSelected() ? Palette::accentLight : Palette::accent;

    if (auto rectangle = axisAlignedRectangleOf (outline))
    {
        paintRectangle (g, *rectangle, fill);
    }
    else
    {
        g.setColour (fill);
        g.fillPath (outline);

        g.setColour (Palette::background);
        g.strokePath (outline, juce::PathStrokeType (edgeThickness));
    }

    if (isNameShown())
    {
        g.setFont (getNameFont (getHeight()));
        g.setColour (Palette::white);
        g.drawText (getName(), getLocalBounds(), juce::Justification::centred, true);
    }

    StageItem::paint (g);
}
