/*
 * A release inside the enabled label opens the editor, unless the press moved or was a popup-menu
 * click.
 */
#include "ui/toolkit/ClickEditableLabel.h"

void ClickEditableLabel::mouseUp (const juce::MouseEvent& e)
{
    if (isEditableOnSingleClick()
         && isEnabled()
         && contains (e.getPosition())
         && ! (e.source.hasMovedSignificantlySincePressed() || e.mods.isPopupMenu()))
    {
        showEditor();
    }
}
