/*
 * These tests check the program's look-and-feel classes by drawing directly into images and
 * checking pixel colours, font heights and styles, and scheme colours. VelmorLookAndFeel is the
 * base; the label and button subclasses change fonts but not colours. The typeface tests make sure
 * every font, including a family that does not exist, resolves to a typeface that draws visible
 * glyphs, even when no program look is the default. FlatButtonLookAndFeel draws only a short
 * separator on a connected edge.
 */
#include "app/Palette.h"
#include "tests/ui/toolkit/ToolkitTestSupport.h"
#include "ui/toolkit/BoldItalicLabelLookAndFeel.h"
#include "ui/toolkit/BoldLabelLookAndFeel.h"
#include "ui/toolkit/CenteredItalicButtonLookAndFeel.h"
#include "ui/toolkit/DialogComponent.h"
#include "ui/toolkit/FlatButtonLookAndFeel.h"
#include "ui/toolkit/SvgButton.h"
#include "ui/toolkit/TypefaceFallback.h"
#include "ui/toolkit/VelmorLookAndFeel.h"

#include <gtest/gtest.h>

using namespace ToolkitTest;

namespace
{
    // Orange is passed as the background colour, yet the cases below expect the button's own
    // colour ids. This shows the look ignores the colour it is passed.
    juce::Image drawBackground (juce::LookAndFeel& look, juce::Button& button, bool highlighted, bool down)
    {
        juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
        juce::Graphics g (image);
        look.drawButtonBackground (g, button, juce::Colours::orange, highlighted, down);
        return image;
    }

    juce::Image drawText (juce::LookAndFeel& look, juce::TextButton& button, bool highlighted, bool down)
    {
        juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
        juce::Graphics g (image);
        look.drawButtonText (g, button, highlighted, down);
        return image;
    }

    bool hasPixel (const juce::Image& image, juce::Colour colour)
    {
        // Only fully opaque pixels count, so a blended edge of another colour cannot produce a
        // false match.
        return countPixels (image, [colour] (juce::Colour c) { return c.getAlpha() == 255 && sameRgb (c, colour); }) > 0;
    }
}

TEST (VelmorLookAndFeel, ButtonBackgroundFollowsDownToggleHighlightAndEnablement)
{
    struct Case
    {
        const char* name;
        bool toggledOn, enabled, parentEnabled, highlighted, down;
        juce::Colour expected;
    };

    const juce::Colour off (16, 32, 48), on (200, 100, 50);

    // Down or toggled on selects the on colour, highlight brightens by 0.1, and disabled darkens
    // by 0.5. When disabled and highlighted, the brightening comes first and the darkening second.
    const Case cases[] = {
        { "plain", false, true, true, false, false, off },
        { "highlighted is brightened", false, true, true, true, false, off.brighter (0.1f) },
        { "down takes the on colour", false, true, true, false, true, on },
        { "toggled on but not pressed takes the on colour", true, true, true, false, false, on },
        { "disabled is darkened", false, false, true, false, false, off.darker (0.5f) },
        { "disabled and highlighted: brightened, then darkened", false, false, true, true, false, juce::Colour (24, 34, 44) },
        { "a disabled parent disables the button", false, true, false, false, false, off.darker (0.5f) },
    };

    VelmorLookAndFeel look;

    for (const auto& c : cases)
    {
        juce::Component parent;
        juce::TextButton button ("x");
        parent.addAndMakeVisible (button);
        button.setBounds (0, 0, 20, 20);
        button.setColour (juce::TextButton::buttonColourId, off);
        button.setColour (juce::TextButton::buttonOnColourId, on);
        button.setToggleState (c.toggledOn, juce::dontSendNotification);
        button.setEnabled (c.enabled);
        // A disabled parent makes the button report itself disabled even though its own flag is
        // on.
        parent.setEnabled (c.parentEnabled);

        const auto image = drawBackground (look, button, c.highlighted, c.down);
        // The centre pixel of the 20x20 button is sampled so that edges and corners do not affect
        // the colour.
        EXPECT_TRUE (sameRgb (image.getPixelAt (10, 10), c.expected))
            << c.name << ": got " << image.getPixelAt (10, 10).toDisplayString (false) << ", expected "
            << c.expected.toDisplayString (false);
    }
}

TEST (VelmorLookAndFeel, ButtonTextIgnoresToggleStateButNotPress)
{
    VelmorLookAndFeel look;
    juce::TextButton button ("MMMM");
    button.setBounds (0, 0, 200, 60);
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (255, 0, 0));
    button.setColour (juce::TextButton::textColourOnId, juce::Colour (0, 255, 0));
    button.setToggleState (true, juce::dontSendNotification);

    const auto toggled = drawText (look, button, false, false);
    // Toggled on but not pressed, the text uses the off colour.
    EXPECT_TRUE (hasPixel (toggled, juce::Colour (255, 0, 0)));
    EXPECT_FALSE (hasPixel (toggled, juce::Colour (0, 255, 0)));

    const auto pressed = drawText (look, button, false, true);
    // Pressed, the text switches to the on colour.
    EXPECT_TRUE (hasPixel (pressed, juce::Colour (0, 255, 0)));
    EXPECT_FALSE (hasPixel (pressed, juce::Colour (255, 0, 0)));
}

TEST (VelmorLookAndFeel, FontsOfEveryLookAndFeel)
{
    VelmorLookAndFeel velmor;
    BoldLabelLookAndFeel boldLabel;
    BoldItalicLabelLookAndFeel boldItalic;
    CenteredItalicButtonLookAndFeel centredItalic;
    FlatButtonLookAndFeel flat;

    juce::TextButton button;
    juce::Label label;
    label.setSize (100, 30);

    struct Case
    {
        const char* name;
        juce::Font font;
        float height;
        bool bold, italic;
    };

    // Each button case gives the height passed to the look and the font height expected. The
    // capped rows show a ceiling: a 60-pixel button still gets 24 in the bold italic look, and a
    // 50-pixel button gets 15 in the flat look. The label cases all use the same 30-pixel label.
    const Case cases[] = {
        { "velmor button", velmor.getTextButtonFont (button, 40), 38.0f, false, false },
        { "bold label look's buttons are velmor's", boldLabel.getTextButtonFont (button, 40), 38.0f, false, false },
        { "bold italic button, capped", boldItalic.getTextButtonFont (button, 60), 24.0f, true, false },
        { "bold italic button, small", boldItalic.getTextButtonFont (button, 30), 15.0f, true, false },
        { "centred italic button", centredItalic.getTextButtonFont (button, 60), 30.0f, true, true },
        { "flat button, capped", flat.getTextButtonFont (button, 50), 15.0f, true, false },
        { "flat button, small", flat.getTextButtonFont (button, 20), 12.0f, true, false },
        { "velmor label", velmor.getLabelFont (label), 15.0f, false, false },
        { "bold label", boldLabel.getLabelFont (label), 15.0f, true, false },
        { "bold italic label", boldItalic.getLabelFont (label), 15.0f, true, true },
        { "centred italic inherits the bold italic label", centredItalic.getLabelFont (label), 15.0f, true, true },
        { "popup menu", velmor.getPopupMenuFont(), 20.0f, true, false },
    };

    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ (c.font.getHeight(), c.height) << c.name;
        EXPECT_EQ (c.font.isBold(), c.bold) << c.name;
        EXPECT_EQ (c.font.isItalic(), c.italic) << c.name;
    }
}

TEST (VelmorLookAndFeel, SetsSchemeAndIconColours)
{
    VelmorLookAndFeel look;

    EXPECT_EQ (look.findColour (SvgButton::iconColourId), Palette::accent);
    EXPECT_EQ (look.findColour (SvgButton::iconOnColourId), Palette::accentLight);
    EXPECT_EQ (look.findColour (juce::ResizableWindow::backgroundColourId), Palette::background);
    EXPECT_EQ (look.findColour (juce::TextButton::buttonColourId), Palette::surface3);
    EXPECT_EQ (look.findColour (juce::PopupMenu::backgroundColourId), Palette::surfaces[1]);

    // The subclasses change no colour.
    BoldItalicLabelLookAndFeel subclass;
    EXPECT_EQ (subclass.findColour (SvgButton::iconColourId), Palette::accent);
    EXPECT_EQ (subclass.findColour (juce::TextButton::buttonColourId), Palette::surface3);

    // The tick fills a 10x10 box. It covers the centre but not the point near the top-left corner.
    const auto tick = look.getTickShape (10.0f);
    EXPECT_EQ (tick.getBounds(), juce::Rectangle<float> (0.0f, 0.0f, 10.0f, 10.0f));
    EXPECT_TRUE (tick.contains (5.0f, 5.0f));
    EXPECT_FALSE (tick.contains (0.5f, 0.5f));
}

// The preferred family exists only on Windows; without a fallback the
// framework resolves no typeface and every text of the program is invisible.
TEST (VelmorLookAndFeel, EveryFontResolvesToATypeface)
{
    VelmorLookAndFeel look;
    ScopedDefaultLookAndFeel scoped (look);
    // The typeface cache is cleared so that each font is resolved again through this look rather
    // than reused from earlier tests.
    juce::Typeface::clearTypefaceCache();

    // The list covers default, bold, a style given by name, a named family and a family that does
    // not exist; all of them must resolve.
    const juce::Font fonts[] = {
        juce::FontOptions (20.0f),
        juce::FontOptions (20.0f, juce::Font::bold),
        juce::FontOptions (36.0f).withStyle ("Bold Italic"),
        juce::FontOptions ("Segoe UI", 20.0f, juce::Font::plain),
        juce::FontOptions ("No Such Family Anywhere", 20.0f, juce::Font::plain),
    };

    for (const auto& font : fonts)
    {
        EXPECT_NE (look.getTypefaceForFont (font), nullptr) << font.toString();
        EXPECT_NE (font.getTypefacePtr(), nullptr) << font.toString();
        // A positive width shows that the typeface has usable glyphs, not only a non-null pointer.
        EXPECT_GT (juce::GlyphArrangement::getStringWidth (font, "Hang on..."), 0.0f) << font.toString();
    }

    // "Segoe UI" where it is installed, else the family the setup installs.
    const auto installed = juce::Font::findAllTypefaceNames();
    const auto typeface = look.getTypefaceForFont (juce::FontOptions (20.0f));
    ASSERT_NE (typeface, nullptr);
    const auto name = typeface->getName();

    // When neither family is installed, only the checks above apply, and the name is not checked.
    if (installed.contains (VelmorLookAndFeel::preferredSansSerifName))
    {
        EXPECT_EQ (name, VelmorLookAndFeel::preferredSansSerifName);
    }
    else if (installed.contains (TypefaceFallback::preferredFallbackFamily))
    {
        EXPECT_EQ (name, TypefaceFallback::preferredFallbackFamily);
    }
}

TEST (VelmorLookAndFeel, ThemedButtonAndLabelDrawPaletteColoursAndText)
{
    VelmorLookAndFeel look;
    ScopedDefaultLookAndFeel scoped (look);
    juce::Typeface::clearTypefaceCache();

    juce::TextButton button ("Relink");
    button.setSize (160, 40);
    // render draws with the default look, which the scoped object set to this look.
    const auto buttonImage = render (button);

    // Background from the palette, text in white on it.
    EXPECT_TRUE (sameRgb (buttonImage.getPixelAt (3, 20), Palette::surface3));
    // A tolerance of 10 accepts slightly blended white. More than 40 such pixels show that the
    // text was drawn.
    const auto whiteInButton = countPixels (buttonImage, [] (juce::Colour c) { return sameRgb (c, juce::Colours::white, 10); });
    EXPECT_GT (whiteInButton, 40);

    juce::Label label ({}, "Input Selection");
    label.setSize (200, 40);
    label.setColour (juce::Label::backgroundColourId, Palette::surfaces[1]);
    const auto labelImage = render (label);

    EXPECT_TRUE (sameRgb (labelImage.getPixelAt (1, 20), Palette::surfaces[1]));
    const auto textPixels = countPixels (labelImage, [] (juce::Colour c) { return c.getBrightness() > 0.8f; });
    EXPECT_GT (textPixels, 40) << "the label's text was not drawn";
}

TEST (VelmorLookAndFeel, LabelWithoutTheProgramLookStillDrawsText)
{
    // The stand-alone preview installs no look of its own as the default, yet
    // the dialogs it can show (the plug-in check's, when Arena is missing) must
    // show their title, message and button text in the program's own looks.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    juce::Typeface::clearTypefaceCache();

    DialogComponent dialog ("Error installing plugins",
                            "I couldn't find the Resolume effects folder. Is Resolume installed on this machine?", { "OK" });
    const auto image = render (dialog);
    // The corner pixel is taken as the background, and a pixel counts as marked when it differs
    // from it by more than 60.
    const auto background = image.getPixelAt (3, 3);

    auto markedPixelsIn = [&] (juce::Rectangle<int> area)
    {
        return countPixels (image.getClippedImage (area), [background] (juce::Colour c) { return ! sameRgb (c, background, 60); });
    };

    const auto height = DialogComponent::defaultHeight, width = DialogComponent::defaultWidth;
    // Three areas are checked: the top 100 rows for the title, the middle for the message, and a
    // 200x50 area at the bottom right for the button.
    EXPECT_GT (markedPixelsIn ({ 0, 0, width, 100 }), 300) << "the title was not drawn";
    EXPECT_GT (markedPixelsIn ({ 0, 100, width, height - 200 }), 300) << "the message was not drawn";
    EXPECT_GT (markedPixelsIn ({ width - 200, height - 70, 200, 50 }), 20) << "the button text was not drawn";
}

TEST (VelmorLookAndFeel, PopupAndComboBoxUseTheirSurfaces)
{
    VelmorLookAndFeel look;

    juce::Image menu (juce::Image::ARGB, 50, 20, true);
    {
        juce::Graphics g (menu);
        look.drawPopupMenuBackground (g, 50, 20);
    }
    EXPECT_TRUE (sameRgb (menu.getPixelAt (25, 10), Palette::surfaces[2]));

    juce::Image item (juce::Image::ARGB, 200, 30, true);
    {
        juce::Graphics g (item);
        // The item is drawn as active and highlighted. It is sampled at x 190, far from its text,
        // so the pixel shows only the highlight fill.
        look.drawPopupMenuItem (g, { 0, 0, 200, 30 }, false, true, true, false, false, "Item", {}, nullptr, nullptr);
    }
    EXPECT_TRUE (sameRgb (item.getPixelAt (190, 3), Palette::highlightedItem));

    juce::ComboBox box;
    box.setSize (120, 30);
    juce::Image boxImage (juce::Image::ARGB, 120, 30, true);
    {
        juce::Graphics g (boxImage);
        look.drawComboBox (g, 120, 30, false, 0, 0, 120, 30, box);
    }
    EXPECT_TRUE (sameRgb (boxImage.getPixelAt (20, 15), Palette::surfaces[1]));
    // More than 5 bright pixels in the box mean its chevron was drawn.
    EXPECT_GT (countPixels (boxImage, [] (juce::Colour c) { return c.getBrightness() > 0.8f; }), 5) << "no chevron";
}

TEST (FlatButtonLookAndFeel, DrawsOnlyTheSeparatorOfConnectedButtons)
{
    FlatButtonLookAndFeel look;
    juce::TextButton button ("OK");
    button.setBounds (0, 0, 80, 40);

    const auto alone = drawBackground (look, button, true, true);
    // Without connected edges nothing is drawn, even when highlighted and down.
    EXPECT_EQ (countPixels (alone, [] (juce::Colour c) { return c.getAlpha() > 0; }), 0);

    button.setConnectedEdges (juce::Button::ConnectedOnRight);
    const auto connected = drawBackground (look, button, false, false);

    // Only the right-most column, between 3/8 and 5/8 of the height.
    EXPECT_GT (connected.getPixelAt (79, 20).getAlpha(), 0);
    EXPECT_EQ (connected.getPixelAt (79, 10).getAlpha(), 0);
    EXPECT_EQ (connected.getPixelAt (79, 30).getAlpha(), 0);
    EXPECT_EQ (connected.getPixelAt (77, 20).getAlpha(), 0);

    EXPECT_EQ (look.findColour (juce::TextEditor::textColourId), juce::Colours::white);
}
