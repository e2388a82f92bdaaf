#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A side-bar section: a header and a content below it that scrolls
// vertically inside the section's maximum height and can fold away, leaving
// only the header. The section owns its content and follows its size.
class FoldableComponent : public juce::Component,
                          private juce::ComponentListener
{
public:
    FoldableComponent();
    ~FoldableComponent() override;

    std::function<void()> onFoldChanged;

    // Takes ownership; the previous content is deleted at once.
    void setContent (juce::Component* newContent);
    juce::Component* getContent() const noexcept   { return content.get(); }

    virtual void setFolded (bool shouldBeFolded);
    bool isFolded() const noexcept                 { return folded; }

    // 0 for no maximum.
    void setMaximumHeight (int newMaximumHeight);
    int getMaximumHeight() const noexcept          { return maximumHeight; }

    void setHeaderHeight (int newHeaderHeight);
    int getHeaderHeight() const noexcept           { return headerHeight; }

    // Moves the section to the top left with that width.
    void setWidth (int width);

    juce::Viewport& getViewport() noexcept         { return viewport; }
    juce::Label& getHeaderLabel() noexcept         { return headerLabel; }

    void resized() override;

protected:
    // The height the section takes for its header, content, fold and maximum.
    int heightForContent() const;
    void applyHeightRule();

    // The part of the content in view may have changed: the content scrolled
    // or changed its size, or the section was resized.
    virtual void contentViewChanged() {}

    // The part of the content in view, in the content's coordinates; empty
    // without content and while folded.
    juce::Rectangle<int> getContentViewArea() const;

private:
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    int contentWidthInView() const;
    void keepScrollPositionWithinContent (juce::Point<int> offset);

    int headerHeight = 60;
    juce::Label headerLabel;
    std::unique_ptr<juce::Component> content;
    juce::Viewport viewport;
    int maximumHeight = 0;
    bool folded = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FoldableComponent)
};
