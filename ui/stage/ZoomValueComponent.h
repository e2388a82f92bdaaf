#pragma once

#include "ui/toolkit/FlatTextEditor.h"
#include "ui/toolkit/SvgButton.h"

#include <memory>

// The zoom as a typed percentage: 1 is "100%". A committed text is read as
// a percentage with or without its "%" sign.
class ZoomValueComponent : public juce::Component
{
public:
    ZoomValueComponent();
    ~ZoomValueComponent() override;

    // Shows a zoom factor, rounded to a whole percentage.
    void setValue (float zoom);

    // The zoom factor the user typed; only ever a positive one.
    std::function<void (float)> onZoomEntered;

    static juce::String toText (float zoom);

    // The factor in a typed text, or 0 when it holds none.
    static double parse (const juce::String& text);

    FlatTextEditor& getEditor() noexcept    { return *editor; }
    SvgButton& getSearchIcon() noexcept     { return *searchIcon; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void commit (const juce::String& text);

    std::unique_ptr<FlatTextEditor> editor;
    std::unique_ptr<SvgButton> searchIcon;
    // The zoom last shown through setValue, as text.
    juce::String shownText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZoomValueComponent)
};
