#include "ui/toolkit/SelectableFoldableComponent.h"

SelectableFoldableComponent::SelectableFoldableComponent (const juce::String& name)
    : header (name)
{
    setName (name);
    addAndMakeVisible (header);

    // The row shows the name; the section's own caption would show through
    // the row's transparent icon slots beside it.
    getHeaderLabel().setVisible (false);
    setFolded (true);
    header.setFolded (true);
}

void SelectableFoldableComponent::setFolded (bool shouldBeFolded)
{
    FoldableComponent::setFolded (shouldBeFolded);
    header.setFolded (shouldBeFolded);
}

void SelectableFoldableComponent::resized()
{
    header.setBounds (0, 0, getWidth(), juce::jmin (getHeight(), getHeaderHeight()));
    FoldableComponent::resized();
}
