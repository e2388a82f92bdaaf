/*
 * Finds a focal by asking each Look the controller holds, in order, and returns the first match; a
 * slice lookup goes straight to the stage controller.
 */
#include "ui/stage/StageLookup.h"

#include "app/LookController.h"
#include "app/StageController.h"

FocalSlice* StageLookup::findFocal (const LookController& looks, juce::int64 id, Look** holder)
{
    for (auto* look : looks.getLooks())
    {
        if (auto* focal = look->findFocal (id))
        {
            if (holder != nullptr)
                *holder = look;

            return focal;
        }
    }

    return nullptr;
}

ArenaSlice* StageLookup::findSlice (const StageController& stage, juce::int64 id, StageScreen** holder)
{
    return stage.findSlice (id, holder);
}
