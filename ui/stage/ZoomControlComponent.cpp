/*
 * Connects the tool bar's zoom field and fit button to the controller. A typed zoom is clamped
 * just inside the stage's range and passed to setZoom, and the button requests a fit. zoomChanged
 * copies the controller's zoom back into the field. Each of these does nothing while controller is
 * null.
 */
#include "ui/stage/ZoomControlComponent.h"

#include "BinaryData.h"
#include "app/Palette.h"
#include "ui/stage/ZoomportComponent.h"

#include <cmath>

ZoomControlComponent::ZoomControlComponent()
    : expandButton (std::make_unique<SvgButton> (BinaryData::expand_svg, (size_t) BinaryData::expand_svgSize)),
      zoomValue (std::make_unique<ZoomValueComponent>())
{
    // Presses on the component's own empty area pass through to whatever lies beneath it; only its
    // children take clicks.
    setInterceptsMouseClicks (false, true);

    zoomValue->onZoomEntered = [this] (float zoom)
    {
        if (controller != nullptr)
            controller->setZoom (limitTypedZoom (zoom));
    };
    addAndMakeVisible (*zoomValue);

    expandButton->setColour (SvgButton::iconOnColourId, Palette::white);
    expandButton->onClick = [this]
    {
        if (controller != nullptr)
            controller->requestZoomToFit();
    };
    addAndMakeVisible (*expandButton);
}

ZoomControlComponent::~ZoomControlComponent() = default;

float ZoomControlComponent::limitTypedZoom (float zoom)
{
    // The stage takes zooms strictly inside its range and ignores others.
    return juce::jlimit (std::nextafter (ZoomportComponent::minZoom, ZoomportComponent::maxZoom),
                         std::nextafter (ZoomportComponent::maxZoom, ZoomportComponent::minZoom),
                         zoom);
}

void ZoomControlComponent::zoomChanged()
{
    if (controller != nullptr)
        zoomValue->setValue (controller->getZoom());
}

void ZoomControlComponent::resized()
{
    auto w = getWidth(), h = getHeight();
    // The field is up to 80 wide and inset 5 at top and bottom. The button gets the rest after a
    // gap of up to 10: at a width of 60 the field is 60 wide and the button is 0 wide.
    auto v = juce::jmin (w, 80);
    zoomValue->setBounds (0, 5, juce::jmax (0, v), juce::jmax (0, h - 10));

    auto gap = juce::jmin (10, w - v);
    expandButton->setBounds (v + gap, 0, w - v - gap, h);
}
