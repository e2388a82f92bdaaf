/*
 * Draws the program's buttons, menus, combo boxes, labels and sliders in its palette, on top of
 * LookAndFeel_V4. The constructor installs the colour scheme, the preferred sans-serif family and
 * the SvgButton icon colours, and getTypefaceForFont falls back through TypefaceFallback when a
 * family is missing. Labels take their font from their height in getLabelFont, and single-line
 * labels shrink through fitToWidth. getLabelWidthFor measures with the same font, border and inset
 * that drawLabel uses. Button backgrounds and texts share adjustForState, so highlighting and
 * disabled dimming look the same on both.
 */
#include "ui/toolkit/VelmorLookAndFeel.h"

#include "app/Palette.h"
#include "ui/toolkit/SvgButton.h"
#include "ui/toolkit/TypefaceFallback.h"

#include <cmath>

namespace
{
    // A text wider than its room at this font is set smaller until it reads
    // whole on one line (squeezed as far as the label allows), but not below
    // a size that is still easy to read.
    juce::Font fitToWidth (juce::Font font, const juce::String& text, float room, float minimumHorizontalScale)
    {
        // A scale of zero or less means the label set none, so the framework's default minimum is
        // assumed: the estimate allows the same squeeze that fitted text may use.
        const auto squeeze = minimumHorizontalScale > 0.0f ? minimumHorizontalScale
                                                           : juce::Font::getDefaultMinimumHorizontalScaleFactor();
        // Never above the font's own height, so a font already below the floor is never enlarged,
        // and the loop stops on its first step.
        const auto smallest = juce::jmin (font.getHeight(), VelmorLookAndFeel::smallestLabelFontHeight);
        // Leading and trailing spaces are not counted, as in getLabelWidthFor.
        const auto trimmed = text.trim();

        // Widths grow nearly in proportion to the height; a few steps settle it.
        for (int step = 0; step < 8 && room > 0.0f; ++step)
        {
            // The width the text needs once squeezed as far as allowed: 200 px at a scale of 0.7
            // counts as 140. A room of zero or less skips the loop and leaves the font as it is.
            const auto width = juce::GlyphArrangement::getStringWidth (font, trimmed) * squeeze;

            if (width < room || font.getHeight() <= smallest)
                break;

            // Scales the height by the ratio of room to width, 1% under, so the next strict check
            // passes. For example, room 100, width 125 and height 20 give 20 × 100 / 125 × 0.99 =
            // 15.84. The result never drops below the floor.
            font = font.withHeight (juce::jmax (smallest, font.getHeight() * room / width * 0.99f));
        }

        // After eight steps the font is returned even if it is still too wide, and drawFittedText
        // fits the rest.
        return font;
    }

    // The nine colours in the order that ColourScheme's entries take them. The trailing notes name
    // each slot, so moving a line hands its colour to another part.
    juce::LookAndFeel_V4::ColourScheme makeColourScheme()
    {
        return { Palette::background,           // windowBackground
                 Palette::surface3,             // widgetBackground
                 Palette::surfaces[1],          // menuBackground
                 Palette::accent,               // outline
                 juce::Colours::white,          // defaultText
                 Palette::accentLight,          // defaultFill
                 juce::Colours::white,          // highlightedText
                 Palette::highlight,            // highlightedFill
                 juce::Colours::white };        // menuText
    }

    // Brightened by 0.1 when highlighted, then darkened by 0.5 when disabled: a
    // disabled button still shows that it is under the mouse, only dimmer.
    juce::Colour adjustForState (juce::Colour colour, bool highlighted, bool enabled)
    {
        if (highlighted)
            colour = colour.brighter (0.1f);

        if (! enabled)
            colour = colour.darker (0.5f);

        return colour;
    }
}

// This family exists on Windows only. Elsewhere getTypefaceForFont falls back to an installed
// family.
const juce::String VelmorLookAndFeel::preferredSansSerifName { "Segoe UI" };

VelmorLookAndFeel::VelmorLookAndFeel()
{
    setColourScheme (makeColourScheme());
    // Fonts that ask for the default sans-serif name resolve to this family, which may not be
    // installed.
    setDefaultSansSerifTypefaceName (preferredSansSerifName);

    // After the scheme, which would otherwise not know these ids.
    setColour (SvgButton::iconColourId, Palette::accent);
    setColour (SvgButton::iconOnColourId, Palette::accentLight);
}

juce::Typeface::Ptr VelmorLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // The framework's own lookup comes first. Only a null result reaches the fallback, so systems
    // that have the family never use it.
    if (auto typeface = LookAndFeel_V4::getTypefaceForFont (font))
        return typeface;

    // The preferred family is missing on this system: draw the text in an
    // installed one rather than not at all.
    return TypefaceFallback::findTypefaceFor (font);
}

// A filled circle stands in for a tick, height by height at the origin. Callers scale it to fit,
// so drawPopupMenuItem asks for a unit size.
juce::Path VelmorLookAndFeel::getTickShape (float height)
{
    juce::Path dot;
    dot.addEllipse (0.0f, 0.0f, height, height);
    return dot;
}

//==============================================================================
void VelmorLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // Pressed or toggled on picks the on colour. Highlighting and disabling then only adjust that
    // colour.
    const auto isOn = shouldDrawButtonAsDown || button.getToggleState();
    auto colour = button.findColour (isOn ? juce::TextButton::buttonOnColourId : juce::TextButton::buttonColourId);
    colour = adjustForState (colour, shouldDrawButtonAsHighlighted, button.isEnabled());

    g.setColour (colour);
    // The shape is half a pixel in and one pixel smaller, so the rounded edge stays inside the
    // bounds. jmax keeps a zero-sized button from giving a negative rectangle.
    g.fillRoundedRectangle (0.5f, 0.5f,
                            (float) juce::jmax (0, button.getWidth() - 1),
                            (float) juce::jmax (0, button.getHeight() - 1),
                            2.0f);
}

juce::Font VelmorLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // Takes 95% of the button height, much larger than the framework's default. drawButtonText
    // below asks for the same font.
    return juce::FontOptions ((float) buttonHeight * 0.95f);
}

void VelmorLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button,
                                        bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // Unlike the background, the text ignores the toggle state.
    auto colour = button.findColour (shouldDrawButtonAsDown ? juce::TextButton::textColourOnId
                                                            : juce::TextButton::textColourOffId);
    colour = adjustForState (colour, shouldDrawButtonAsHighlighted, button.isEnabled());

    // The height is read from the button on every paint, so resizing the button rescales its text.
    g.setFont (getTextButtonFont (button, button.getHeight()));
    g.setColour (colour);

    // A zero-width button draws no text. Ellipses are off, so text that is too long is cut rather
    // than ended in dots.
    if (button.getWidth() > 0)
        g.drawText (button.getButtonText(), button.getLocalBounds().toFloat(), juce::Justification::centred, false);
}

//==============================================================================
void VelmorLookAndFeel::fillTextEditorBackground (juce::Graphics&, int, int, juce::TextEditor&)
{
    // Text editors sit on their owner's background.
}

// Left empty, so text editors get no outline, focused or not.
void VelmorLookAndFeel::drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&)
{
}

//==============================================================================
void VelmorLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // A fixed palette colour, so the menu's background colour id has no effect here.
    g.setColour (Palette::surfaces[2]);
    g.fillRect (0, 0, width, height);
}

void VelmorLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                           bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                           bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText,
                                           const juce::Drawable* icon, const juce::Colour* textColourToUse)
{
    if (isSeparator)
    {
        auto r = area.reduced (5, 0);
        // Moves the line to the middle of the row: an 11 px row keeps 5 px above the one-pixel
        // line.
        r.removeFromTop (juce::roundToInt ((float) r.getHeight() * 0.5f - 0.5f));

        g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha (0.3f));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    // Uses the caller's colour when one is given, and otherwise white whatever the look-and-feel's
    // text colour.
    const auto textColour = textColourToUse != nullptr ? *textColourToUse : juce::Colours::white;
    auto r = area.reduced (1);

    // Only enabled items get the hover fill.
    if (isHighlighted && isActive)
    {
        g.setColour (Palette::highlightedItem);
        g.fillRect (r);
    }

    // Disabled items draw at half alpha. The tick, the arrow and both texts use this colour.
    g.setColour (textColour.withMultipliedAlpha (isActive ? 1.0f : 0.5f));

    // Side margin of 5 px, less on narrow rows: a 60 px wide item gets 3.
    r.reduce (juce::jmin (5, area.getWidth() / 20), 0);

    auto font = getPopupMenuFont();
    // The font may be at most the row height divided by 1.3. A 26 px inner row caps it at 20, the
    // menu font's own height. The limits keep a row of zero height from giving a non-positive
    // font.
    const auto maxFontHeight = (float) r.getHeight() / 1.3f;

    if (font.getHeight() > maxFontHeight)
        font.setHeight (juce::jlimit (0.1f, 10000.0f, maxFontHeight));

    g.setFont (font);

    // The icon column is always taken, so labels line up whether or not an item has an icon or a
    // tick.
    auto iconArea = r.removeFromLeft (juce::roundToInt (maxFontHeight)).toFloat();

    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
        // A gap of half the column width follows an icon; ticked items get no gap.
        r.removeFromLeft (juce::roundToInt (maxFontHeight * 0.5f));
    }
    else if (isTicked)
    {
        auto tick = getTickShape (1.0f);
        // The dot is scaled into the middle third of the icon column, keeping its shape.
        g.fillPath (tick, tick.getTransformToScaleToFit (iconArea.reduced (iconArea.getWidth() / 3.0f, 0.0f), true));
    }

    if (hasSubMenu)
    {
        // Sized from the unshrunk menu font, so the arrow keeps its size in short rows.
        const auto arrowHeight = 0.6f * getPopupMenuFont().getAscent();
        // The arrow's column is cut from the right of the text area, so the label does not run
        // under it.
        const auto x = (float) r.removeFromRight ((int) arrowHeight).getX();
        const auto centreY = (float) r.getCentreY();

        juce::Path arrow;
        arrow.startNewSubPath (x, centreY - arrowHeight * 0.5f);
        arrow.lineTo (x + arrowHeight * 0.6f, centreY);
        arrow.lineTo (x, centreY + arrowHeight * 0.5f);
        g.strokePath (arrow, juce::PathStrokeType (2.0f));
    }

    // The label and the shortcut share this area, aligned to the left and to the right.
    r.removeFromRight (3);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        auto shortcutFont = font;
        // The shortcut is three quarters of the item font's height and slightly narrowed.
        shortcutFont.setHeight (font.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

juce::Font VelmorLookAndFeel::getPopupMenuFont()
{
    // A 20 px bold font. drawPopupMenuItem shrinks it only when the inner row is under 26 px high.
    return juce::FontOptions (20.0f, juce::Font::bold);
}

//==============================================================================
void VelmorLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool,
                                      int, int, int, int, juce::ComboBox&)
{
    // Draws only the body and a white chevron, ignoring the arrow area and the pressed state
    // passed in. The chevron sits 6 to 15 px from the right edge at any width.
    g.setColour (Palette::surfaces[1]);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 5.0f);

    // Integer halving: a 25 px box centres the chevron at 12.
    const auto h2 = (float) (height / 2);
    juce::Path chevron;
    chevron.startNewSubPath ((float) width - 15.0f, h2 - 2.0f);
    chevron.lineTo ((float) width - 11.0f, h2 + 3.0f);
    chevron.lineTo ((float) width - 6.0f, h2 - 2.0f);

    g.setColour (juce::Colours::white);
    g.strokePath (chevron, juce::PathStrokeType (2.0f));
}

void VelmorLookAndFeel::drawComboBoxTextWhenNothingSelected (juce::Graphics& g, juce::ComboBox& box, juce::Label& label)
{
    // Placeholder text uses a muted palette colour, not the box's text colour.
    g.setColour (Palette::surface2);

    const auto area = getLabelBorderSize (label).subtractedFrom (label.getBounds());
    // As many lines as fit at the label's font height, at least one: a 30 px area with a 12 px
    // font allows 2.
    const auto maxLines = juce::jmax (1, (int) ((float) area.getHeight() / label.getFont().getHeight()));

    // A minimum scale of 1 forbids horizontal squeezing of the placeholder.
    g.drawFittedText (box.getTextWhenNothingSelected(), area, juce::Justification::centred, maxLines, 1.0f);
}

//==============================================================================
void VelmorLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // The background is filled even while the label is being edited, so the editor sits on it.
    g.setColour (label.findColour (juce::Label::backgroundColourId));
    g.fillRoundedRectangle (label.getLocalBounds().toFloat(), 2.0f);

    // While the editor is open it draws the text, and drawing it here too would show it twice.
    if (label.isBeingEdited())
        return;

    const auto font = getLabelFont (label);
    const auto border = label.getBorderSize();
    // The inset is extra to the border. getLabelWidthFor adds it on both sides to match.
    const auto area = border.subtractedFrom (label.getLocalBounds()).reduced (labelTextInset);
    // Counts lines against the height inside the border, without the inset.
    const auto innerHeight = label.getHeight() - border.getTopAndBottom();

    // The lines are counted at the label's own size: a text set smaller to
    // fit the width must not spread over more lines instead.
    const auto lines = (int) ((float) innerHeight / font.getHeight());
    const auto text = label.getText();

    // Only labels with room for at most one line shrink to fit. A 24 px label with no border gets
    // a 12 px font and room for 2 lines, so it keeps 12 px and wraps. A 20 px label with a 4 px
    // border has 16 px inside, fits 1 line of 10 px, and shrinks.
    g.setFont (lines <= 1 ? fitToWidth (font, text, (float) area.getWidth(), label.getMinimumHorizontalScale())
                          : font);
    // Disabled labels draw at half alpha.
    g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (label.isEnabled() ? 1.0f : 0.5f));
    // The squeeze allowed here is the one that fitToWidth assumed, unless the label sets none.
    g.drawFittedText (text, area, label.getJustificationType(), lines, label.getMinimumHorizontalScale());
}

int VelmorLookAndFeel::getLabelWidthFor (juce::Label& label, const juce::String& text)
{
    // Empty text needs no room at all, not even for the border.
    if (text.isEmpty())
        return 0;

    const auto textWidth = juce::GlyphArrangement::getStringWidth (getLabelFont (label), text.trim());
    // The width is rounded up, then the border and the inset are added on both sides. A 57.2 px
    // text with a border of 2 + 2 and an inset of 3 px gives 58 + 4 + 6 = 68.
    return (int) std::ceil (textWidth) + label.getBorderSize().getLeftAndRight() + 2 * labelTextInset;
}

juce::Font VelmorLookAndFeel::getLabelFont (juce::Label& label)
{
    // Half the label's height, so the font follows the label's size. When drawing, fitToWidth may
    // shrink it further.
    return juce::FontOptions ((float) label.getHeight() * 0.5f);
}

//==============================================================================
void VelmorLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                          float sliderPos, float minSliderPos, float maxSliderPos,
                                          juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Bar styles draw as a filled bar; every other linear style draws as a track with thumbs.
    if (slider.isBar())
        drawLinearBar (g, x, y, width, height, sliderPos, slider);
    else
        drawLinearTrack (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
}

void VelmorLookAndFeel::drawLinearBar (juce::Graphics& g, int x, int y, int width, int height,
                                       float sliderPos, juce::Slider& slider)
{
    const juce::Rectangle<float> whole ((float) x, (float) y, (float) width, (float) height);

    g.setColour (slider.findColour (juce::Slider::backgroundColourId));
    // Outline first, then the whole area in the thumb colour, then the value part in the track
    // colour over it. Changing this order would hide the value.
    g.drawRoundedRectangle (whole, 5.0f, 2.0f);

    g.setColour (slider.findColour (juce::Slider::thumbColourId));
    g.fillRoundedRectangle (whole, 5.0f);

    // Horizontal bars fill from the left edge to sliderPos, so x 10 and sliderPos 60 fill 50 px.
    // Vertical bars fill from sliderPos down to the bottom, so the value grows upward.
    const auto value = slider.isHorizontal()
                           ? juce::Rectangle<float> ((float) x, (float) y + 0.5f, sliderPos - (float) x, (float) height - 1.0f)
                           : juce::Rectangle<float> ((float) x + 0.5f, sliderPos, (float) width - 1.0f, (float) (y + height) - sliderPos);

    g.setColour (slider.findColour (juce::Slider::trackColourId));
    g.fillRoundedRectangle (value, 5.0f);
}

// The framework's track drawing in the program's colours.
void VelmorLookAndFeel::drawLinearTrack (juce::Graphics& g, int x, int y, int width, int height,
                                         float sliderPos, float minSliderPos, float maxSliderPos,
                                         juce::Slider::SliderStyle style, juce::Slider& slider)
{
    using Style = juce::Slider::SliderStyle;
    const auto isTwoValue = style == Style::TwoValueVertical || style == Style::TwoValueHorizontal;
    const auto isThreeValue = style == Style::ThreeValueVertical || style == Style::ThreeValueHorizontal;
    const auto horizontal = slider.isHorizontal();

    // At most 6 px thick, otherwise a quarter of the cross size: a 16 px high horizontal slider
    // gets 4 px.
    const auto trackWidth = juce::jmin (6.0f, horizontal ? (float) height * 0.25f : (float) width * 0.25f);

    // Horizontal tracks run left to right through the middle; vertical ones run bottom to top.
    const juce::Point<float> startPoint (horizontal ? (float) x : (float) x + (float) width * 0.5f,
                                         horizontal ? (float) y + (float) height * 0.5f : (float) (height + y));
    const juce::Point<float> endPoint (horizontal ? (float) (width + x) : startPoint.x,
                                       horizontal ? startPoint.y : (float) y);

    juce::Path backgroundTrack;
    backgroundTrack.startNewSubPath (startPoint);
    backgroundTrack.lineTo (endPoint);
    g.setColour (Palette::accentDark);
    g.strokePath (backgroundTrack, { trackWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded });

    juce::Point<float> minPoint, maxPoint, thumbPoint;

    if (isTwoValue || isThreeValue)
    {
        // Two- and three-value sliders fill between their min and max positions.
        minPoint = { horizontal ? minSliderPos : (float) width * 0.5f, horizontal ? (float) height * 0.5f : minSliderPos };

        // Set only for three values, and read only in that case.
        if (isThreeValue)
            thumbPoint = { horizontal ? sliderPos : (float) width * 0.5f, horizontal ? (float) height * 0.5f : sliderPos };

        maxPoint = { horizontal ? maxSliderPos : (float) width * 0.5f, horizontal ? (float) height * 0.5f : maxSliderPos };
    }
    else
    {
        // A single-value track fills from its start, left or bottom, up to the thumb.
        minPoint = startPoint;
        maxPoint = { horizontal ? sliderPos : (float) x + (float) width * 0.5f,
                     horizontal ? (float) y + (float) height * 0.5f : sliderPos };
    }

    juce::Path valueTrack;
    valueTrack.startNewSubPath (minPoint);
    // Three-value sliders fill from the minimum to the middle thumb, not to the maximum.
    valueTrack.lineTo (isThreeValue ? thumbPoint : maxPoint);
    g.setColour (Palette::accent);
    g.strokePath (valueTrack, { trackWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded });

    // Two-value sliders show no round thumb, only their two pointers.
    if (! isTwoValue)
    {
        const auto thumbWidth = (float) getSliderThumbRadius (slider);
        // The round thumb is centred on the middle thumb when there are three values, and
        // otherwise on the value's end.
        g.fillEllipse (juce::Rectangle<float> (thumbWidth, thumbWidth).withCentre (isThreeValue ? thumbPoint : maxPoint));
    }

    if (isTwoValue || isThreeValue)
    {
        // Used to offset the pointers: the track width, or 40% of the cross size if that is
        // smaller.
        const auto sr = juce::jmin (trackWidth, (horizontal ? (float) height : (float) width) * 0.4f);
        const auto pointerColour = slider.findColour (juce::Slider::thumbColourId);

        if (horizontal)
        {
            // Min and max pointers, each twice the track width. The last argument gives
            // drawPointer its direction, and the jmin and jmax clamps keep the pointers within the
            // slider.
            drawPointer (g, minSliderPos - sr, juce::jmax (0.0f, (float) y + (float) height * 0.5f - trackWidth * 2.0f),
                         trackWidth * 2.0f, pointerColour, 2);
            drawPointer (g, maxSliderPos - trackWidth, juce::jmin ((float) (y + height) - trackWidth * 2.0f, (float) y + (float) height * 0.5f),
                         trackWidth * 2.0f, pointerColour, 4);
        }
        else
        {
            drawPointer (g, juce::jmax (0.0f, (float) x + (float) width * 0.5f - trackWidth * 2.0f), minSliderPos - trackWidth,
                         trackWidth * 2.0f, pointerColour, 1);
            drawPointer (g, juce::jmin ((float) (x + width) - trackWidth * 2.0f, (float) x + (float) width * 0.5f), maxSliderPos - sr,
                         trackWidth * 2.0f, pointerColour, 3);
        }
    }
}
