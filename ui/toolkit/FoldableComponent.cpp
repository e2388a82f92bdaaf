#include "ui/toolkit/FoldableComponent.h"

FoldableComponent::FoldableComponent()
{
    headerLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (headerLabel);

    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);
}

FoldableComponent::~FoldableComponent()
{
    if (content != nullptr)
        content->removeComponentListener (this);

    viewport.setViewedComponent (nullptr, false);
}

int FoldableComponent::heightForContent() const
{
    if (folded)
        return headerHeight;

    auto height = headerHeight + (content != nullptr ? content->getHeight() : 0);

    if (maximumHeight > 0)
        height = juce::jmin (height, maximumHeight);

    return height;
}

void FoldableComponent::applyHeightRule()
{
    setSize (getWidth(), heightForContent());
}

void FoldableComponent::setFolded (bool shouldBeFolded)
{
    if (folded == shouldBeFolded)
        return;

    folded = shouldBeFolded;
    applyHeightRule();

    if (onFoldChanged)
        onFoldChanged();
}

void FoldableComponent::setContent (juce::Component* newContent)
{
    if (newContent == content.get())
        return;

    const auto offset = viewport.getViewPosition();

    if (content != nullptr)
    {
        content->removeComponentListener (this);
        viewport.setViewedComponent (nullptr, false);
        content.reset();
    }

    content.reset (newContent);

    if (content != nullptr)
    {
        content->setSize (getWidth(), content->getHeight());
        viewport.setViewedComponent (content.get(), false);
        content->addComponentListener (this);
    }

    applyHeightRule();
    keepScrollPositionWithinContent (offset);
}

void FoldableComponent::keepScrollPositionWithinContent (juce::Point<int> offset)
{
    if (content == nullptr)
        return;

    // The viewport clamps the offset to the content, so no empty space shows below it.
    viewport.setViewPosition (offset);
}

void FoldableComponent::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    if (&component != content.get())
        return;

    if (wasResized)
    {
        const auto offset = viewport.getViewPosition();
        applyHeightRule();
        keepScrollPositionWithinContent (offset);
    }

    contentViewChanged();
}

juce::Rectangle<int> FoldableComponent::getContentViewArea() const
{
    if (content == nullptr || folded)
        return {};

    // The viewport scrolls by moving the content up inside it.
    return juce::Rectangle<int> (-content->getX(), -content->getY(), viewport.getWidth(), viewport.getHeight())
        .getIntersection (content->getLocalBounds());
}

void FoldableComponent::setMaximumHeight (int newMaximumHeight)
{
    maximumHeight = newMaximumHeight;
    applyHeightRule();
}

void FoldableComponent::setHeaderHeight (int newHeaderHeight)
{
    headerHeight = newHeaderHeight;
    applyHeightRule();
}

void FoldableComponent::setWidth (int width)
{
    setBounds (0, 0, juce::jmax (0, width), heightForContent());
}

void FoldableComponent::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();

    headerLabel.setBounds (5, 0, juce::jmax (0, width - 10), juce::jmax (0, juce::jmin (height, headerHeight)));
    headerLabel.setText (getName(), juce::dontSendNotification);
    viewport.setBounds (0, headerHeight, width, juce::jmax (0, height - headerHeight));

    if (content != nullptr)
        content->setSize (viewport.getMaximumVisibleWidth(), content->getHeight());

    contentViewChanged();
}
