#pragma once

#include "ui/panels/SliceButtonComponent.h"
#include "ui/toolkit/FoldableComponent.h"

// A foldable section whose header is a list row that can be selected, locked,
// hidden and folded. It starts folded; the owner wires the row's callbacks.
class SelectableFoldableComponent : public FoldableComponent
{
public:
    explicit SelectableFoldableComponent (const juce::String& name);
    ~SelectableFoldableComponent() override = default;

    SliceButtonComponent& getHeader() noexcept   { return header; }

    // Also sets the header's fold icon, even when the state does not change.
    void setFolded (bool shouldBeFolded) override;

    void paint (juce::Graphics&) override {}
    void resized() override;

private:
    SliceButtonComponent header;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SelectableFoldableComponent)
};
