/*
 * Builds a number field with two step buttons that call the editor's increment and decrement, with
 * the buttons at the right edge. Each resize registers the editor with the nearest enclosing
 * Traverser; addEditor ignores repeats, so Tab order follows the first layout.
 */
#include "ui/toolkit/NumberComponent.h"

#include "app/Palette.h"

NumberComponent::NumberComponent()
    : editor (std::make_unique<NumberEditor>())
{
    addAndMakeVisible (*editor);

    styleStepButton (plusButton);
    styleStepButton (minusButton);
    plusButton.onClick = [this] { editor->increment(); };
    minusButton.onClick = [this] { editor->decrement(); };
}

void NumberComponent::styleStepButton (juce::TextButton& button)
{
    // A click on a step button leaves the keyboard focus where it is; without
    // this the framework would hand it to the editor beside the button.
    button.setWantsKeyboardFocus (false);
    button.setMouseClickGrabsKeyboardFocus (false);
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    button.setColour (juce::TextButton::textColourOnId, Palette::accentLight);
    addAndMakeVisible (button);
}

void NumberComponent::resized()
{
    // Done in resized rather than the constructor, because only once the field is placed in a
    // parent can a Traverser be found above it.
    if (auto* traverser = findParentComponentOfClass<NumberEditor::Traverser>())
        traverser->addEditor (*editor);

    const auto width = getWidth();
    const auto height = getHeight();
    // The buttons sit 3 pixels down and are 8 pixels shorter than the row, never less than 0.
    const auto buttonHeight = juce::jmax (0, height - 8);

    // Each button takes 18 pixels while there is room. A width of 100 puts plus at 82, minus at 64
    // and makes the editor 64 wide. A width of 20 gives plus 18, minus 2 and the editor 0.
    const auto plusWidth = juce::jmin (width, 18);
    const auto rest = width - plusWidth;
    const auto minusWidth = juce::jmin (rest, 18);

    plusButton.setBounds (rest, 3, plusWidth, buttonHeight);
    minusButton.setBounds (rest - minusWidth, 3, minusWidth, buttonHeight);
    editor->setBounds (0, -1, rest - minusWidth, juce::jmax (0, height));
}
