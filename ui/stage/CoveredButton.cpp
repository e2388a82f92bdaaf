#include "ui/stage/CoveredButton.h"

#include "app/Palette.h"

CoveredButton::CoveredButton()
{
    setClickingTogglesState (true);
    // A part is toggled by a click: thousands of them are no places for the
    // keys, where Return would toggle one.
    setWantsKeyboardFocus (false);
}

CoveredButton::~CoveredButton() = default;

void CoveredButton::setSliceId (juce::int64 id)
{
    sliceId = id;
    setComponentID (juce::String (id));
}

void CoveredButton::showPath (const juce::Path& p)
{
    if (p == partShown)
        return;

    setPath (p);
    repaint();
}

void CoveredButton::setPath (const juce::Path& p)
{
    partShown = p;

    auto area = p.getBounds();
    setBounds (juce::roundToInt (area.getX()), juce::roundToInt (area.getY()),
               juce::roundToInt (area.getWidth()), juce::roundToInt (area.getHeight()));

    path.clear();

    // A degenerate part has no size to stretch to the button's.
    if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f || getWidth() <= 0 || getHeight() <= 0)
        return;

    path = p;
    path.applyTransform (juce::AffineTransform::translation (-area.getX(), -area.getY())
                             .scaled ((float) getWidth() / area.getWidth(), (float) getHeight() / area.getHeight()));
}

bool CoveredButton::hitTest (int x, int y)
{
    return path.contains ((float) x, (float) y, 1.0f);
}

void CoveredButton::paint (juce::Graphics& g)
{
    g.setColour (getToggleState() ? Palette::accentLight : getExcludedColour());
    g.fillPath (path);
}

juce::Colour CoveredButton::getExcludedColour()
{
    return Palette::accent.darker (0.15f);
}
