#pragma once

#include "tests/ui/panels/PanelTestSupport.h"
#include "tests/support/ControllerTestSupport.h"
#include "app/ItemId.h"
#include "ui/panels/SliceButtonComponent.h"

#include <optional>

// Drives the side-bar lists' rows with the mouse while keys are held. The
// lists read the keys from the current modifiers, as they would be set by
// the keyboard, so they are set before each gesture and cleared after it.
namespace ListTest
{
    using PanelTest::Ids;
    using Keys = juce::ModifierKeys;
    using Point = juce::Point<float>;

    const Keys none;
    const Keys ctrl (Keys::ctrlModifier);
    const Keys shift (Keys::shiftModifier);
    const Keys alt (Keys::altModifier);
    const Keys altShift (Keys::altModifier | Keys::shiftModifier);

    struct HeldKeys
    {
        explicit HeldKeys (Keys keys)   { Keys::currentModifiers = keys; }
        ~HeldKeys()                     { Keys::currentModifiers = {}; }
    };

    // The middle of a row's name area, where a press selects or starts a drag.
    inline Point nameCentre (SliceButtonComponent& row)
    {
        return row.dragButton.getBounds().toFloat().getCentre();
    }

    inline void clickName (ToolkitTest::Mouse& mouse, SliceButtonComponent& row, Keys keys = {},
                           Keys button = Keys::leftButtonModifier)
    {
        HeldKeys held (keys);
        mouse.clickAt (row, nameCentre (row), button);
    }

    // Presses the row's name, drags in three steps to a point of the panel
    // and releases there; keys may change just before the release.
    inline void dragName (ToolkitTest::Mouse& mouse, SliceButtonComponent& row, juce::Component& panel, Point target,
                          Keys keys = {}, std::optional<Keys> keysAtDrop = {},
                          std::function<void()> beforeRelease = {}, Keys button = Keys::leftButtonModifier)
    {
        HeldKeys held (keys);
        const auto start = nameCentre (row);
        const auto from = panel.getLocalPoint (&row, start);
        mouse.moveTo (row, start);
        mouse.press (row, start, button);

        for (auto step : { 0.3f, 0.6f, 1.0f })
            mouse.dragTo (panel, from + (target - from) * step, button);

        if (beforeRelease)
            beforeRelease();

        Keys::currentModifiers = keysAtDrop.value_or (keys);
        mouse.release (panel, target);
    }

    // Ids as text, for readable failures.
    inline juce::String text (const Ids& ids)
    {
        juce::StringArray texts;

        for (auto id : ids)
            texts.add (juce::String (id));

        return texts.joinIntoString (",");
    }

    using ControllerTest::countUndoSteps;
}
