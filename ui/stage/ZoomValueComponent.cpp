#include "ui/stage/ZoomValueComponent.h"

#include "BinaryData.h"
#include "app/Palette.h"

#include <cmath>

ZoomValueComponent::ZoomValueComponent()
    : editor (std::make_unique<FlatTextEditor> (Palette::accentLight, Palette::surface2)),
      searchIcon (std::make_unique<SvgButton> (BinaryData::search_svg, (size_t) BinaryData::search_svgSize))
{
    editor->getEditor().setInputRestrictions (0, "1234567890%");
    editor->onTextCommitted = [this] (const juce::String& text) { commit (text); };
    addAndMakeVisible (*editor);

    searchIcon->setColour (SvgButton::iconColourId, Palette::accentDark);
    searchIcon->setColour (SvgButton::iconOnColourId, Palette::accentDark);
    searchIcon->setEnabled (false);
    addAndMakeVisible (*searchIcon);
}

ZoomValueComponent::~ZoomValueComponent() = default;

juce::String ZoomValueComponent::toText (float zoom)
{
    // Rounded, not truncated: 0.29 is kept as a float just below it, and a
    // typed 29% must read back as 29%.
    auto percent = std::round ((double) zoom * 100.0);

    if (! std::isfinite (percent))
        return "0%";

    return juce::String ((juce::int64) percent) + "%";
}

double ZoomValueComponent::parse (const juce::String& text)
{
    return text.removeCharacters ("%").getDoubleValue() / 100.0;
}

void ZoomValueComponent::setValue (float zoom)
{
    shownText = toText (zoom);
    editor->setText (shownText);
}

void ZoomValueComponent::commit (const juce::String& text)
{
    auto zoom = parse (text);

    if (zoom > 0.0 && onZoomEntered)
        onZoomEntered ((float) zoom);

    // The field ends showing the zoom in effect: an entry that was refused,
    // or that changed nothing, brings no new zoom to show.
    editor->setText (shownText);
}

void ZoomValueComponent::paint (juce::Graphics& g)
{
    g.setColour (Palette::accentLight);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 10.0f);
}

void ZoomValueComponent::resized()
{
    auto w = getWidth(), h = getHeight();
    auto e = w - juce::jmin (w, 10);
    auto s = juce::jmin (e, 10);
    editor->setBounds (0, 0, e - s, h);
    searchIcon->setBounds (e - s, -1, s, h);
}
