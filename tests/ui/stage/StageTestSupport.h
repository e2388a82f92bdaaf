#pragma once

#include "app/KorvController.h"
#include "tests/ui/stage/StageMouse.h"
#include "tests/ui/toolkit/X11ErrorTolerance.h"
#include "ui/stage/StageComponent.h"
#include "ui/stage/ZoomportComponent.h"

// A stage to put on the canvas: screens of slices built like Arena's records,
// focals added to the current Look, and a window holding a viewport with the
// canvas, wired to the controller the way the main window wires them.
namespace StageTest
{
    inline ArenaSliceRecord sliceRecord (juce::int64 id, const juce::String& name,
                                         juce::Rectangle<float> input, float orientation = 0.0f)
    {
        ArenaSliceRecord record;
        record.uniqueId = id;
        record.name = name;
        record.inputRect.addRectangle (input);
        record.inputRect.applyTransform (juce::AffineTransform::rotation (orientation, input.getCentreX(), input.getCentreY()));
        record.inputOrientation = orientation;
        record.outputShape = record.inputRect;
        return record;
    }

    // A slice whose mask is a hexagon inside its input rectangle.
    inline ArenaSliceRecord maskedSliceRecord (juce::int64 id, const juce::String& name, juce::Rectangle<float> input)
    {
        auto record = sliceRecord (id, name, input);
        auto centre = input.getCentre();
        auto rx = input.getWidth() / 2.0f, ry = input.getHeight() / 2.0f;

        record.inputShape.startNewSubPath (centre.x - rx, centre.y);

        for (int i = 1; i < 6; ++i)
        {
            auto angle = juce::MathConstants<float>::twoPi * (float) i / 6.0f;
            record.inputShape.lineTo (centre.x - rx * std::cos (angle), centre.y - ry * std::sin (angle));
        }

        record.inputShape.closeSubPath();
        return record;
    }

    inline ArenaScreen screenRecord (juce::int64 id, const juce::String& name, juce::Array<ArenaSliceRecord> slices)
    {
        ArenaScreen screen;
        screen.uniqueId = id;
        screen.name = name;
        screen.slices = slices;
        return screen;
    }

    // A focal of a 1920 x 1080 content over the area (canvas units), added to the current Look.
    inline FocalSlice* addFocal (KorvController& controller, juce::Rectangle<float> area, float angle = 0.0f)
    {
        auto* look = controller.getCurrentLook();
        return look->addFocal (FocalSlice::fromLookSize (1920, 1080, area, angle));
    }

    // Stands in for the main window: follows the viewport's zoom and pan
    // reports and the controller's tool changes, and counts the commits.
    struct MainStandIn : KorvController::Listener
    {
        explicit MainStandIn (ZoomportComponent& z) : zoomport (z) {}

        void zoomChanged() override         { zoomport.setZoom (controller->getZoom()); }
        void toolsChanged() override        { zoomport.setPanMode (controller->isPanMode(), &zoomport); }
        void dirtyStateChanged (bool isSaved) override
        {
            if (! isSaved)
                ++commits;
        }

        void wire()
        {
            zoomport.onZoomChanged = [this] (float scale) { controller->setZoom (scale); };

            zoomport.onPanModeChanged = [this] (bool pan)
            {
                if (pan == controller->panMode)
                    return;

                controller->panMode = pan;

                if (controller->toolsCallback != nullptr)
                    controller->toolsCallback();
            };
        }

        ZoomportComponent& zoomport;
        int commits = 0;
    };

    // A window with the viewport and its canvas.
    struct StageWindow : juce::Component
    {
        explicit StageWindow (juce::Rectangle<int> bounds)
        {
            X11ErrorTolerance::install();
            setBounds (bounds);
            setOpaque (true);
            zoomport.setBounds (getLocalBounds());
            addAndMakeVisible (zoomport);
            canvas = new StageComponent();
            zoomport.setContent (canvas);
        }

        void show()
        {
            addToDesktop (juce::ComponentPeer::windowIsTemporary);
            setVisible (true);
        }

        ~StageWindow() override
        {
            removeFromDesktop();
        }

        void paint (juce::Graphics& g) override     { g.fillAll (juce::Colours::black); }

        // The main window's zoom to fit: the items fill three quarters of the width.
        void zoomToFit()
        {
            auto width = canvas->getItemsBounds().getWidth();

            if (width > 0)
                zoomport.zoomToFit ((float) (StageComponent::canvasSize / width));
        }

        ZoomportComponent zoomport;
        StageComponent* canvas = nullptr;
    };
}
