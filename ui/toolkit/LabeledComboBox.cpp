/*
 * Pairs a label with a combo box, turns the box's change notice into onItemSelected with the
 * selected index, and lays the two out side by side.
 */
#include "ui/toolkit/LabeledComboBox.h"

LabeledComboBox::LabeledComboBox()
{
    addAndMakeVisible (label);
    addAndMakeVisible (box);

    box.onChange = [this]
    {
        if (onItemSelected)
            onItemSelected (box.getSelectedItemIndex());
    };
}

void LabeledComboBox::setItems (const juce::String& caption, const juce::StringArray& items)
{
    box.clear (juce::dontSendNotification);
    label.setText (caption, juce::dontSendNotification);

    // Ids come from the number of items so far, and separators don't count, so {"A","-","B"} gives
    // A the id 1 and B the id 2.
    for (const auto& item : items)
    {
        if (item == "-")
            box.addSeparator();
        else if (item.isNotEmpty())
            box.addItem (item, box.getNumItems() + 1);
    }
}

void LabeledComboBox::setSelectedIndex (int index)
{
    // Index -1 (or any other without an entry) gives id 0: nothing selected.
    box.setSelectedItemIndex (index, juce::dontSendNotification);
}

juce::String LabeledComboBox::getText() const
{
    return box.getText();
}

void LabeledComboBox::resized()
{
    // The label takes 125 pixels, or the whole width when that is less. A width of 300 gives the
    // label 125 and the box 175; a width of 100 gives the label 100 and the box 0.
    const auto labelWidth = juce::jmin (getWidth(), 125);
    label.setBounds (0, 0, labelWidth, getHeight());
    box.setBounds (labelWidth, 0, getWidth() - labelWidth, getHeight());
}
