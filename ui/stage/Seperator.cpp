/*
 * Fills its whole area with the accent colour to draw the line.
 */
#include "ui/stage/Seperator.h"

#include "app/Palette.h"

void Seperator::paint (juce::Graphics& g)
{
    g.fillAll (Palette::accent);
}
