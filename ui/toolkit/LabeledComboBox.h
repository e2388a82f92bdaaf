#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// An option row: a caption on the left and a drop-down list on the right,
// filled from texts and reporting the user's pick by its position.
class LabeledComboBox : public juce::Component
{
public:
    LabeledComboBox();
    ~LabeledComboBox() override = default;

    // Called with the 0-based position of the entry the user picked
    // (separators not counted), -1 when nothing is selected.
    std::function<void (int)> onItemSelected;

    // "-" adds a separator and an empty text is skipped; the entries get the
    // ids 1, 2, 3... in order. Reports nothing.
    void setItems (const juce::String& caption, const juce::StringArray& items);

    // Selects the entry at that position without reporting it; a position
    // with no entry clears the selection.
    void setSelectedIndex (int index);

    juce::String getText() const;

    juce::Label& getLabel() noexcept       { return label; }
    juce::ComboBox& getComboBox() noexcept { return box; }

    void resized() override;

private:
    juce::Label label;
    juce::ComboBox box;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabeledComboBox)
};
