#pragma once

#include "app/KorvController.h"
#include "ui/stage/ZoomValueComponent.h"

#include <memory>

// The tool bar's zoom controls: the zoom as a typed percentage and a button
// that fits the stage into the window. It follows the controller's zoom.
class ZoomControlComponent : public juce::Component,
                             public KorvController::Listener
{
public:
    ZoomControlComponent();
    ~ZoomControlComponent() override;

    void zoomChanged() override;
    void resized() override;

    // A typed zoom the stage cannot take is brought into its range.
    static float limitTypedZoom (float zoom);

    ZoomValueComponent& getZoomValue() noexcept     { return *zoomValue; }
    SvgButton& getExpandButton() noexcept           { return *expandButton; }

private:
    std::unique_ptr<SvgButton> expandButton;
    std::unique_ptr<ZoomValueComponent> zoomValue;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZoomControlComponent)
};
