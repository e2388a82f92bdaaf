#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The part of one slice that a focal covers, shown on the focal's stage
    item. Its toggle state is on while the slice is included in the focal;
    clicking toggles it. Only its path takes clicks and is drawn.

    Component id: the slice's id as decimal text; component name: the slice's name.
*/
class CoveredButton : public juce::TextButton
{
public:
    CoveredButton();
    ~CoveredButton() override;

    /** Takes the covered part in the focal item's coordinates: the button
        covers its bounds (each rounded) and the path is stretched to fill it.
        A part without width or height gives an empty button that is never hit.
    */
    void setPath (const juce::Path& p);
    const juce::Path& getPath() const noexcept      { return path; }

    /** setPath, and a repaint, only when the part differs from the last one. */
    void showPath (const juce::Path& p);

    /** The covered slice: its id is also the component id. */
    void setSliceId (juce::int64 id);
    juce::int64 getSliceId() const noexcept         { return sliceId; }

    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    void resized() override {}

    /** The colour of an excluded part: the accent, darkened. */
    static juce::Colour getExcludedColour();

private:
    juce::Path path, partShown;
    juce::int64 sliceId = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CoveredButton)
};
