#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// A button that draws the outline of an embedded SVG icon in one colour, with an
// optional second icon for its "on" state.
class SvgButton : public juce::Button,
                  private juce::ChangeListener
{
public:
    enum ColourIds
    {
        iconColourId   = 0x3000010,
        iconOnColourId = 0x3000011
    };

    SvgButton (const void* svgData, size_t svgSize);
    SvgButton (const void* svgData, size_t svgSize, const void* onSvgData, size_t onSvgSize);
    ~SvgButton() override;

    std::function<void (const juce::MouseEvent&)> onDrag;
    std::function<void (float)> onAlphaChanged;

    bool fadeOnHover = false;

    // The colour painted for an id: the button's own, else its look-and-feel's,
    // else the program's default (when no program look-and-feel is installed).
    juce::Colour getIconColour (int colourId) const;

    // The outlines, read from the SVG the first time any button asks for
    // them: buttons on panels that are never opened never read theirs.
    const juce::Path& getIcon() const;
    const juce::Path& getOnIcon() const;

    // How many different icons have been read so far, by all buttons.
    static int getNumberOfIconsRead();

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void resized() override;

    // The colour the icon is painted in for the given drawing state.
    juce::Colour getColourForState (bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) const;

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void fadeTo (float alpha, int milliseconds);

    // Buttons with the same icon share one outline, which is never changed
    // once read.
    class Icon;
    using SharedIcon = std::shared_ptr<const Icon>;
    static SharedIcon iconOf (const void* svgData, size_t svgSize);
    static constexpr size_t maxRememberedIcons = 256;

    SharedIcon icon;
    SharedIcon onIcon;
    bool listensToAnimator = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SvgButton)
};
