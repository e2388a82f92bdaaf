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

    // Hidden, the content is not showing, so laying it out while folded
    // costs no round trip to the window system per moved row.
    viewport.setVisible (! folded);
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
        // Sized before it is shown: a list laid out again on screen moves
        // every row a second time.
        content->setSize (contentWidthInView(), content->getHeight());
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
        content->setSize (folded ? width : viewport.getMaximumVisibleWidth(), content->getHeight());

    contentViewChanged();
}

int FoldableComponent::contentWidthInView() const
{
    // The view of a folded section is empty, so its viewport would take off
    // a scroll bar that does not show: the content would then change its
    // width, and lay out every row, each time the section unfolds.
    if (content == nullptr || folded)
        return getWidth();

    const auto scrolls = content->getHeight() > heightForContent() - headerHeight;
    return scrolls ? juce::jmax (0, getWidth() - viewport.getScrollBarThickness()) : getWidth();
}
