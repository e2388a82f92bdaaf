#include "ui/toolkit/SelectableFoldableComponent.h"

SelectableFoldableComponent::SelectableFoldableComponent (const juce::String& name)
    : header (name)
{
    setName (name);
    addAndMakeVisible (header);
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
