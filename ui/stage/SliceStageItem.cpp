#include "ui/stage/SliceStageItem.h"

#include "app/Palette.h"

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

bool SliceStageItem::isNameShown() const
{
    if (! isSelected())
        return false;

    auto nameWidth = juce::TextLayout::getStringWidth (getNameFont (getHeight()), getName());
    return nameWidth < 0.9f * (float) getWidth();
}

void SliceStageItem::paint (juce::Graphics& g)
{
    g.setColour (isSelected() ? Palette::accentLight : Palette::accent);
    g.fillPath (outline);

    g.setColour (Palette::background);
    g.strokePath (outline, juce::PathStrokeType (2.0f));

    if (isNameShown())
    {
        g.setFont (getNameFont (getHeight()));
        g.setColour (Palette::white);
        g.drawText (getName(), getLocalBounds(), juce::Justification::centred, true);
    }

    StageItem::paint (g);
}
