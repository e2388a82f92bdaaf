#pragma once

#include "app/KorvController.h"
#include "app/Look.h"

// The controller's state that many tests start from or look at.
namespace ControllerTest
{
    // How many steps of the shared undo history carry that name.
    inline int countUndoSteps (const juce::String& name)
    {
        int count = 0;

        for (auto& step : FileLess::getUndoManager().getUndoDescriptions())
            count += step == name ? 1 : 0;

        return count;
    }

    // One empty Look, "Look 1", current: whatever document an earlier test
    // in the process left behind.
    inline void startWithOneEmptyLook (KorvController& controller)
    {
        Look first;
        first.setName ("Look 1");
        juce::ValueTree looks ("looks");
        looks.appendChild (first.toValueTree(), nullptr);
        controller.restoreLooks (looks);
        controller.selectFirstLook();
    }
}
