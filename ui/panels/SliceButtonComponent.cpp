/*
 * Builds one list row from a drag button that spans the row, a name label over it that lets the
 * mouse through, and four icon buttons placed at the row's ends. Clicks and drags on the drag
 * button arrive in nameReleased, which tells a click from a drag and calls the owner's callbacks.
 * Icon clicks go to their matching callbacks. The toggle icons flip their own state before calling
 * back, so the owner reads the new state from the getters, while the setters change state without
 * notification.
 */
#include "ui/panels/SliceButtonComponent.h"

#include "BinaryData.h"
#include "app/Palette.h"

namespace
{
    std::unique_ptr<SvgButton> makeIcon (const char* data, int size)
    {
        return std::make_unique<SvgButton> (data, (size_t) size);
    }

    std::unique_ptr<SvgButton> makeToggleIcon (const char* data, int size, const char* onData, int onSize)
    {
        auto icon = std::make_unique<SvgButton> (data, (size_t) size, onData, (size_t) onSize);
        icon->setClickingTogglesState (true);
        return icon;
    }
}

SliceButtonComponent::SliceButtonComponent (const juce::String& name)
    : visibilityButton (makeToggleIcon (BinaryData::eye_slash_svg, BinaryData::eye_slash_svgSize,
                                        BinaryData::eye_svg, BinaryData::eye_svgSize)),
      lockButton (makeToggleIcon (BinaryData::unlock_svg, BinaryData::unlock_svgSize,
                                  BinaryData::lock_svg, BinaryData::lock_svgSize)),
      removeButton (makeIcon (BinaryData::times_circle_svg, BinaryData::times_circle_svgSize)),
      foldButton (makeToggleIcon (BinaryData::chevron_circle_down_svg, BinaryData::chevron_circle_down_svgSize,
                                  BinaryData::chevron_circle_left_svg, BinaryData::chevron_circle_left_svgSize))
{
    // The drag button lies under the name, which lets the mouse through to
    // it, and under the icons, which are added after it.
    dragButton.onMouseDrag = [this] (const juce::MouseEvent& e)
    {
        if (onDrag)
            onDrag (e);
    };
    dragButton.onMouseUp = [this] (const juce::MouseEvent& e, bool rightButtonWasDown)
    {
        nameReleased (e, rightButtonWasDown);
    };
    addAndMakeVisible (dragButton);

    nameButton.setInterceptsMouseClicks (false, false);
    // Transparent so the drag button under it shows through.
    nameButton.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    addAndMakeVisible (nameButton);

    visibilityButton->setColour (SvgButton::iconColourId, Palette::surface3);
    lockButton->setColour (SvgButton::iconColourId, Palette::surface3);
    removeButton->setColour (SvgButton::iconColourId, Palette::accentLight);
    removeButton->setColour (SvgButton::iconOnColourId, Palette::white);
    foldButton->setColour (SvgButton::iconColourId, Palette::accentLight);

    addIcon (*visibilityButton, onVisibilityClicked);
    addIcon (*lockButton, onLockClicked);
    addIcon (*removeButton, onRemoveClicked);
    addIcon (*foldButton, onFoldClicked);
    // The remove icon starts hidden and appears only through showRemoveButton.
    removeButton->setVisible (false);

    setName (name);
}

void SliceButtonComponent::addIcon (SvgButton& icon, std::function<void()>& callback)
{
    // The callback is captured as a reference to the member, so a handler the owner assigns after
    // construction is still the one called.
    icon.onClick = [&callback]
    {
        if (callback)
            callback();
    };
    addAndMakeVisible (icon);
}

void SliceButtonComponent::setName (const juce::String& newName)
{
    juce::Component::setName (newName);
    nameButton.setButtonText (newName);
}

void SliceButtonComponent::nameReleased (const juce::MouseEvent& e, bool rightButtonWasDown)
{
    // A press held still for a while is still a click: only movement makes a drag.
    const auto wasDragged = e.source.hasMovedSignificantlySincePressed();

    // The owner may rebuild its list, and this row with it, in any callback.
    juce::Component::SafePointer<SliceButtonComponent> self (this);

    if (wasDragged)
    {
        if (onDragEnded)
            onDragEnded (e);
    }
    else
    {
        if (dragButton.isEnabled())
            dragButton.setToggleState (! dragButton.getToggleState(), juce::dontSendNotification);

        if (onClicked)
            onClicked();
    }

    // self is checked because onClicked or onDragEnded may have deleted this row, and
    // onRightClicked is a member. A right click that was not a drag runs onClicked first.
    if (self != nullptr && rightButtonWasDown && onRightClicked)
        onRightClicked();
}

void SliceButtonComponent::setSelected (bool selected)
{
    if (dragButton.isEnabled())
        dragButton.setToggleState (selected, juce::dontSendNotification);
}

void SliceButtonComponent::setLocked (bool locked)
{
    lockButton->setToggleState (locked, juce::dontSendNotification);
}

void SliceButtonComponent::setShown (bool shown)
{
    visibilityButton->setToggleState (shown, juce::dontSendNotification);
}

void SliceButtonComponent::setFolded (bool folded)
{
    foldButton->setToggleState (folded, juce::dontSendNotification);
}

void SliceButtonComponent::hideVisibilityButton()
{
    visibilityButton->setVisible (false);
    // Laying out again gives the hidden icon's space to the name.
    resized();
}

void SliceButtonComponent::hideLockButton()
{
    lockButton->setVisible (false);
    resized();
}

void SliceButtonComponent::showRemoveButton()
{
    removeButton->setVisible (true);
    resized();
}

void SliceButtonComponent::setFoldButtonVisible (bool visible)
{
    foldButton->setVisible (visible);
    resized();
}

void SliceButtonComponent::disableSelection()
{
    dragButton.setEnabled (false);
}

void SliceButtonComponent::resized()
{
    const auto height = getHeight();
    const auto iconHeight = juce::jmax (0, height - 10);
    int x = 0;
    int r = getWidth();

    // Left icons take up to 25 pixels each from the left, and right icons take theirs from the
    // right, with remove outermost. At 200 by 30 with all four shown, the bounds are lock
    // (7,6,11,16), visibility (30,5,15,20), drag button (50,0,150,30), remove (180,5,15,20), fold
    // (155,5,15,20) and name (50,0,100,30).
    if (lockButton->isVisible())
    {
        const auto s = juce::jmin (r, 25);
        lockButton->setBounds (7, 6, juce::jmax (0, s - 14), juce::jmax (0, height - 14));
        r -= s;
        x = s;
    }

    if (visibilityButton->isVisible())
    {
        const auto s = juce::jmin (r, 25);
        visibilityButton->setBounds (x + 5, 5, juce::jmax (0, s - 10), iconHeight);
        r -= s;
        x += s;
    }

    // Set before the right icons take their share, so the drag button also lies under them.
    dragButton.setBounds (x, 0, r, height);

    if (removeButton->isVisible())
    {
        const auto s = juce::jmin (r, 25);
        r -= s;
        removeButton->setBounds (x + r + 5, 5, juce::jmax (0, s - 10), iconHeight);
    }

    if (foldButton->isVisible())
    {
        const auto s = juce::jmin (r, 25);
        foldButton->setBounds (x + r - s + 5, 5, juce::jmax (0, s - 10), iconHeight);
        r -= s;
    }

    nameButton.setBounds (x, 0, r, height);
}
