#pragma once

#include "ui/toolkit/DraggableButton.h"
#include "ui/toolkit/SvgButton.h"

// The row of every side-bar list: a name that is selected by a click and
// dragged to reorder, with up to four icon toggles (lock, visibility, remove,
// fold). The row decides nothing: it reports each gesture through a callback
// and its owner sets the states back with setters that report nothing.
class SliceButtonComponent : public juce::Component
{
public:
    explicit SliceButtonComponent (const juce::String& name);
    ~SliceButtonComponent() override = default;

    std::function<void()> onLockClicked;
    std::function<void()> onVisibilityClicked;
    std::function<void()> onClicked;
    std::function<void()> onRightClicked;
    std::function<void()> onRemoveClicked;
    std::function<void()> onFoldClicked;
    std::function<void (const juce::MouseEvent&)> onDrag;
    std::function<void (const juce::MouseEvent&)> onDragEnded;

    void setName (const juce::String& newName) override;

    // Acts only while selection is enabled.
    void setSelected (bool selected);
    bool isSelected() const               { return dragButton.getToggleState(); }

    void setLocked (bool locked);
    bool isLocked() const                 { return lockButton->getToggleState(); }

    void setShown (bool shown);
    bool isShown() const                  { return visibilityButton->getToggleState(); }

    void setFolded (bool folded);
    bool isFolded() const                 { return foldButton->getToggleState(); }

    void hideVisibilityButton();
    void hideLockButton();
    void showRemoveButton();
    void setFoldButtonVisible (bool visible);

    // A click on the name keeps the selected state from now on.
    void disableSelection();

    juce::TextButton nameButton;
    DraggableButton dragButton;

    SvgButton& getVisibilityButton() noexcept   { return *visibilityButton; }
    SvgButton& getLockButton() noexcept         { return *lockButton; }
    SvgButton& getRemoveButton() noexcept       { return *removeButton; }
    SvgButton& getFoldButton() noexcept         { return *foldButton; }

    void paint (juce::Graphics&) override {}
    void resized() override;

private:
    void nameReleased (const juce::MouseEvent& e, bool rightButtonWasDown);
    void addIcon (SvgButton& icon, std::function<void()>& callback);

    std::unique_ptr<SvgButton> visibilityButton, lockButton, removeButton, foldButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliceButtonComponent)
};
