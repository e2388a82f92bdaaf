#include "app/PreviewController.h"

bool PreviewController::getSwitch (int index) const
{
    switch (index)
    {
        case spoutSwitch:   return spout;
        case windowSwitch:  return windowed;
        case ndiSwitch:     return ndi;
        default:            return false;
    }
}

void PreviewController::setSwitch (int index, bool on)
{
    switch (index)
    {
        case spoutSwitch:   spout = on; break;
        case windowSwitch:  windowed = on; break;
        case ndiSwitch:     ndi = on; break;
        default:            return;
    }

    updatePreview();
}

void PreviewController::updatePreview()
{
    if (previewCallback)
        previewCallback();
}
