#include "ui/toolkit/SvgButton.h"

#include "app/Palette.h"

#include <atomic>
#include <mutex>
#include <string>
#include <unordered_map>

namespace
{
    std::atomic<int> iconsRead { 0 };
}

// An icon's SVG text until it is first asked for, its outline from then on.
class SvgButton::Icon
{
public:
    explicit Icon (std::string svgText) : svg (std::move (svgText)) {}

    const juce::Path& getOutline() const
    {
        std::call_once (read, [this]
        {
            // Data that does not parse leaves an empty icon: the button still clicks.
            if (! svg.empty())
            {
                if (auto drawable = juce::Drawable::createFromImageData (svg.data(), svg.size()))
                    outline = drawable->getOutlineAsPath();

                ++iconsRead;
            }

            svg = {};
        });

        return outline;
    }

private:
    mutable std::string svg;
    mutable std::once_flag read;
    mutable juce::Path outline;
};

SvgButton::SvgButton (const void* svgData, size_t svgSize)
    : juce::Button ({}),
      icon (iconOf (svgData, svgSize)),
      onIcon (iconOf (nullptr, 0))
{
}

SvgButton::SvgButton (const void* svgData, size_t svgSize, const void* onSvgData, size_t onSvgSize)
    : SvgButton (svgData, svgSize)
{
    onIcon = iconOf (onSvgData, onSvgSize);
}

SvgButton::~SvgButton()
{
    if (listensToAnimator)
        juce::Desktop::getInstance().getAnimator().removeChangeListener (this);
}

const juce::Path& SvgButton::getIcon() const      { return icon->getOutline(); }
const juce::Path& SvgButton::getOnIcon() const    { return onIcon->getOutline(); }
int SvgButton::getNumberOfIconsRead()             { return iconsRead.load(); }

SvgButton::SharedIcon SvgButton::iconOf (const void* svgData, size_t svgSize)
{
    static const auto noIcon = std::make_shared<const Icon> (std::string());

    if (svgData == nullptr || svgSize == 0)
        return noIcon;

    // A stage of thousands of slices makes thousands of rows with the same few
    // icons: each is read once. Keyed by the bytes themselves, so the same
    // address with other contents is never mistaken for a known icon.
    static std::mutex lock;
    static std::unordered_map<std::string, SharedIcon> known;
    std::string key (static_cast<const char*> (svgData), svgSize);

    const std::lock_guard<std::mutex> guard (lock);

    if (auto found = known.find (key); found != known.end())
        return found->second;

    if (known.size() >= maxRememberedIcons)
        known.clear();

    auto icon = std::make_shared<const Icon> (key);
    known.emplace (std::move (key), icon);
    return icon;
}

juce::Colour SvgButton::getIconColour (int colourId) const
{
    if (isColourSpecified (colourId) || getLookAndFeel().isColourSpecified (colourId))
        return findColour (colourId);

    // Without the program's look-and-feel (the stand-alone preview window) the
    // ids are unknown to the framework, which would paint black.
    return colourId == iconOnColourId ? Palette::accentLight : Palette::accent;
}

juce::Colour SvgButton::getColourForState (bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) const
{
    const auto showsOn = getToggleState() || (shouldDrawButtonAsDown && ! getClickingTogglesState());
    auto colour = getIconColour (showsOn ? iconOnColourId : iconColourId);

    if (! isEnabled())
        return colour.darker (0.4f);

    if (shouldDrawButtonAsHighlighted)
        return colour.brighter (0.4f);

    return colour;
}

void SvgButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto& path = (getToggleState() && ! getOnIcon().isEmpty()) ? getOnIcon() : getIcon();

    if (path.isEmpty())
        return;

    g.setColour (getColourForState (shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown));
    g.fillPath (path, path.getTransformToScaleToFit (getLocalBounds().toFloat(), true));
}

void SvgButton::fadeTo (float alpha, int milliseconds)
{
    // Only a button that fades hears the animator: a list of thousands of
    // rows would otherwise make every animation step call every button, and
    // each registration search the animator's whole list of listeners.
    if (! listensToAnimator)
    {
        juce::Desktop::getInstance().getAnimator().addChangeListener (this);
        listensToAnimator = true;
    }

    juce::Desktop::getInstance().getAnimator().animateComponent (this, getBounds(), alpha, milliseconds,
                                                                 false, 1.0, 1.0);
}

void SvgButton::mouseEnter (const juce::MouseEvent& e)
{
    if (fadeOnHover)
        fadeTo (1.0f, 100);

    juce::Button::mouseEnter (e);
}

void SvgButton::mouseExit (const juce::MouseEvent& e)
{
    if (fadeOnHover)
        fadeTo (0.2f, 200);

    juce::Button::mouseExit (e);
}

void SvgButton::mouseDrag (const juce::MouseEvent& e)
{
    // The framework's handling keeps the pressed state honest: a press dragged
    // off the button and released elsewhere must not click.
    juce::Button::mouseDrag (e);

    if (onDrag)
        onDrag (e);
}

void SvgButton::mouseUp (const juce::MouseEvent& e)
{
    juce::Button::mouseUp (e);
}

void SvgButton::resized()
{
}

void SvgButton::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (onAlphaChanged)
        onAlphaChanged (getAlpha());
}
