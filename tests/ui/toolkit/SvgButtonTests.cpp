/*
 * Tests a button that draws an outline parsed from SVG bytes, tinted with one of two colours. Each
 * test paints the button straight into an image and reads pixels back, so colour, scaling and
 * centring are checked without the screen. The tint depends on toggle state, press, enablement and
 * highlight, and a second icon can replace the first while the button is toggled on. Bytes that
 * fail to parse give an empty icon but a working button. Outlines are read when first drawn and
 * shared by every button given the same bytes, and the button fades its alpha on hover only when
 * asked to.
 */
#include "BinaryData.h"
#include "app/Palette.h"
#include "tests/ui/toolkit/ToolkitTestSupport.h"
#include "ui/toolkit/SvgButton.h"
#include "ui/toolkit/VelmorLookAndFeel.h"

#include <gtest/gtest.h>

using namespace ToolkitTest;

namespace
{
    // The three shapes are a full square and its left half, both on a 10 by 10 view box, and a
    // full rectangle on a 20 by 10 view box, so filled and empty pixels can be predicted after
    // scaling.
    const juce::String squareSvg { R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><path d="M0 0h10v10H0z"/></svg>)" };
    const juce::String leftHalfSvg { R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><path d="M0 0h5v10H0z"/></svg>)" };
    const juce::String wideSvg { R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 20 10"><path d="M0 0h20v10H0z"/></svg>)" };

    std::unique_ptr<SvgButton> makeButton (const juce::String& svg)
    {
        // The button takes raw UTF-8 bytes and their length. At 20 by 20, the square icon scales
        // to cover the whole button.
        auto button = std::make_unique<SvgButton> (svg.toRawUTF8(), svg.getNumBytesAsUTF8());
        button->setSize (20, 20);
        return button;
    }

    juce::Image paint (SvgButton& button, bool highlighted, bool down)
    {
        // A cleared image of the button's size: unpainted pixels keep alpha 0, so empty areas can
        // be told apart from drawn ones.
        juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
        juce::Graphics g (image);
        button.paintButton (g, highlighted, down);
        return image;
    }

    const juce::Colour iconColour (10, 100, 200), iconOnColour (200, 150, 20);
}

TEST (SvgButton, IconColourFollowsToggleDownEnablementAndHighlight)
{
    struct Case
    {
        const char* name;
        bool toggledOn, clickingToggles, enabled, highlighted, down;
        juce::Colour expected;
    };

    // Expected tints, case by case. Plain gives the icon colour. Toggled on without an on icon
    // gives the on colour, and so does being pressed on a button that does not toggle. Pressed on
    // a toggling button gives the icon colour until release. Highlighted gives the icon colour
    // brightened by 0.4. Disabled gives it darkened by 0.4, whatever the highlight.
    const Case cases[] = {
        { "plain", false, false, true, false, false, iconColour },
        { "toggled on without an on icon", true, true, true, false, false, iconOnColour },
        { "held down, plain button", false, false, true, false, true, iconOnColour },
        { "held down, toggling button keeps its colour until released", false, true, true, false, true, iconColour },
        { "highlighted", false, false, true, true, false, iconColour.brighter (0.4f) },
        { "disabled ignores the highlight", false, false, false, true, false, iconColour.darker (0.4f) },
    };

    for (const auto& c : cases)
    {
        auto button = makeButton (squareSvg);
        button->setColour (SvgButton::iconColourId, iconColour);
        button->setColour (SvgButton::iconOnColourId, iconOnColour);
        button->setClickingTogglesState (c.clickingToggles);
        button->setToggleState (c.toggledOn, juce::dontSendNotification);
        button->setEnabled (c.enabled);

        // The square covers the whole button, so the centre pixel carries the plain tint.
        const auto pixel = paint (*button, c.highlighted, c.down).getPixelAt (10, 10);
        EXPECT_TRUE (sameRgb (pixel, c.expected)) << c.name << ": got " << pixel.toDisplayString (false)
                                                  << ", expected " << c.expected.toDisplayString (false);
    }
}

TEST (SvgButton, ColoursComeFromTheLookAndFeelOrFallBackWithoutIt)
{
    auto button = makeButton (squareSvg);

    // No program look installed (the stand-alone preview): the program's colours, not black.
    EXPECT_EQ (button->getIconColour (SvgButton::iconColourId), Palette::accent);
    EXPECT_EQ (button->getIconColour (SvgButton::iconOnColourId), Palette::accentLight);
    EXPECT_TRUE (sameRgb (paint (*button, false, false).getPixelAt (10, 10), Palette::accent));

    // A colour from the look-and-feel applies while the button has none of its own, and the
    // button's own colour wins once set.
    juce::LookAndFeel_V4 other;
    other.setColour (SvgButton::iconColourId, juce::Colours::red);
    button->setLookAndFeel (&other);
    EXPECT_EQ (button->getIconColour (SvgButton::iconColourId), juce::Colours::red);

    button->setColour (SvgButton::iconColourId, juce::Colours::blue);
    EXPECT_EQ (button->getIconColour (SvgButton::iconColourId), juce::Colours::blue);
    // Detached here because the local look-and-feel, declared after the button, is destroyed
    // before it.
    button->setLookAndFeel (nullptr);

    VelmorLookAndFeel velmor;
    // Buttons made while the program's look is the default take their on colour from it.
    ScopedDefaultLookAndFeel scoped (velmor);
    auto themed = makeButton (squareSvg);
    EXPECT_EQ (themed->getIconColour (SvgButton::iconOnColourId), Palette::accentLight);
}

TEST (SvgButton, OnIconReplacesTheIconWhileOn)
{
    auto button = std::make_unique<SvgButton> (squareSvg.toRawUTF8(), squareSvg.getNumBytesAsUTF8(),
                                                leftHalfSvg.toRawUTF8(), leftHalfSvg.getNumBytesAsUTF8());
    button->setSize (20, 20);
    button->setColour (SvgButton::iconColourId, iconColour);
    button->setColour (SvgButton::iconOnColourId, iconOnColour);

    // Before toggling, the full square covers x = 15.
    EXPECT_GT (paint (*button, false, false).getPixelAt (15, 10).getAlpha(), 0);

    button->setToggleState (true, juce::dontSendNotification);
    const auto on = paint (*button, false, false);

    // The on icon fills the button's height; proportions kept and centred, the
    // half-width square spans the middle half of the button.
    EXPECT_TRUE (sameRgb (on.getPixelAt (10, 10), iconOnColour));
    // The 5 by 10 half scales by 2 to 10 by 20 and is centred in 20 pixels, so it covers x = 5 to
    // 15, leaving x = 2 and x = 17 clear.
    EXPECT_EQ (on.getPixelAt (2, 10).getAlpha(), 0);
    EXPECT_EQ (on.getPixelAt (17, 10).getAlpha(), 0);
}

TEST (SvgButton, WideIconIsCentredWithEmptyBandsAboveAndBelow)
{
    auto button = makeButton (wideSvg);
    button->setColour (SvgButton::iconColourId, iconColour);
    const auto image = paint (*button, false, false);

    // The 20 by 10 view box scales by 1 to fit the 20-pixel width, leaving 10 rows centred, so
    // rows 5 to 14 are filled. The alpha threshold of 128 ignores faint antialiased edges.
    for (int y = 0; y < 20; ++y)
    {
        const auto filled = image.getPixelAt (10, y).getAlpha() > 128;
        EXPECT_EQ (filled, y >= 5 && y < 15) << "row " << y;
    }
}

TEST (SvgButton, UnparsableSvgDrawsNothingButStillClicks)
{
    const juce::String junk ("this is not an image");
    auto button = std::make_unique<SvgButton> (junk.toRawUTF8(), junk.getNumBytesAsUTF8());
    // Unparsable bytes, or none at all, give an empty icon rather than a failure.
    EXPECT_TRUE (button->getIcon().isEmpty());

    auto nothing = std::make_unique<SvgButton> (nullptr, 0);
    EXPECT_TRUE (nothing->getIcon().isEmpty());

    Window window;
    window.addAndMakeVisible (*button);
    button->setBounds (20, 20, 40, 40);

    // Even highlighted and pressed, an empty icon paints no pixel.
    EXPECT_EQ (countPixels (paint (*button, true, true), [] (juce::Colour c) { return c.getAlpha() > 0; }), 0);

    int clicks = 0;
    button->onClick = [&clicks] { ++clicks; };
    Mouse mouse;
    mouse.click (*button);
    EXPECT_EQ (clicks, 1);
}

TEST (SvgButton, PressDraggedOffAndReleasedOutsideDoesNotClick)
{
    Window window;
    auto button = makeButton (squareSvg);
    window.addAndMakeVisible (*button);
    button->setBounds (20, 20, 40, 40);

    int clicks = 0, drags = 0;
    button->onClick = [&clicks] { ++clicks; };
    button->onDrag = [&drags] (const juce::MouseEvent&) { ++drags; };

    Mouse mouse;
    mouse.moveTo (*button, { 20.0f, 20.0f });
    mouse.press (*button, { 20.0f, 20.0f });
    // The drag ends at (150, 150), well outside the 40 by 40 button, so releasing there cancels
    // the click while the drag callback still fires.
    mouse.dragTo (*button, { 150.0f, 150.0f });
    mouse.release (*button, { 150.0f, 150.0f });

    EXPECT_EQ (clicks, 0);
    EXPECT_GE (drags, 1);

    // A press dragged within the button still clicks.
    mouse.moveTo (*button, { 20.0f, 20.0f });
    mouse.press (*button, { 20.0f, 20.0f });
    mouse.dragTo (*button, { 25.0f, 22.0f });
    mouse.release (*button, { 25.0f, 22.0f });
    EXPECT_EQ (clicks, 1);
}

TEST (SvgButton, FadesOnHoverOnlyWhenAskedTo)
{
    // Off screen and driven directly: the display's shared pointer, moved by
    // tests in other processes, never passes over it.
    Window window ({ 4000, 4000, 200, 200 });
    auto button = makeButton (squareSvg);
    window.addAndMakeVisible (*button);
    button->setBounds (20, 20, 40, 40);

    std::vector<float> alphas;
    button->onAlphaChanged = [&alphas] (float alpha) { alphas.push_back (alpha); };

    const auto now = juce::Time::getCurrentTime();
    // A hand-made event at (5, 5), with the button as both its component and its originator,
    // passed straight to the enter and exit handlers.
    const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f }, {},
                                  juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                  juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                  juce::MouseInputSource::defaultTiltY, button.get(), button.get(), now,
                                  { 5.0f, 5.0f }, now, 0, false);

    // Nothing is set going that could change the alpha later.
    button->mouseEnter (event);
    button->mouseExit (event);
    // With fading off, no animation starts, and once pending messages have run the alpha is still
    // 1 and nothing was reported.
    EXPECT_FALSE (juce::Desktop::getInstance().getAnimator().isAnimating (button.get()));
    ASSERT_TRUE (MessageLoop::handleMessagesPostedSoFar());
    EXPECT_FLOAT_EQ (button->getAlpha(), 1.0f);
    EXPECT_TRUE (alphas.empty());

    button->fadeOnHover = true;
    button->mouseExit (event);
    // With fading on, leaving the button fades its alpha toward 0.2.
    EXPECT_TRUE (pumpUntil ([&] { return std::abs (button->getAlpha() - 0.2f) < 0.01f; }));
    // The animator reports its changes asynchronously: the last report may trail the fade.
    EXPECT_TRUE (pumpUntil ([&] { return ! alphas.empty() && std::abs (alphas.back() - button->getAlpha()) < 0.01f; }));
    // The fade changes only the alpha; the bounds stay where they were.
    EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (20, 20, 40, 40));

    button->mouseEnter (event);
    EXPECT_TRUE (pumpUntil ([&] { return std::abs (button->getAlpha() - 1.0f) < 0.01f; }));
}

TEST (SvgButton, EveryEmbeddedIconHasAnOutline)
{
    const std::pair<const char*, int> icons[] = {
        { BinaryData::unlock_svg, BinaryData::unlock_svgSize },
        { BinaryData::lock_svg, BinaryData::lock_svgSize },
        { BinaryData::eye_svg, BinaryData::eye_svgSize },
        { BinaryData::eye_slash_svg, BinaryData::eye_slash_svgSize },
        { BinaryData::times_circle_svg, BinaryData::times_circle_svgSize },
        { BinaryData::chevron_circle_down_svg, BinaryData::chevron_circle_down_svgSize },
        { BinaryData::chevron_circle_left_svg, BinaryData::chevron_circle_left_svgSize },
        { BinaryData::chevron_circle_right_svg, BinaryData::chevron_circle_right_svgSize },
        { BinaryData::plus_circle_svg, BinaryData::plus_circle_svgSize },
        { BinaryData::link_svg, BinaryData::link_svgSize },
        { BinaryData::link_slash_svg, BinaryData::link_slash_svgSize },
        { BinaryData::rotate_left_svg, BinaryData::rotate_left_svgSize },
        { BinaryData::file_image_svg, BinaryData::file_image_svgSize },
        { BinaryData::heart_svg, BinaryData::heart_svgSize },
        { BinaryData::save_svg, BinaryData::save_svgSize },
        { BinaryData::info_circle_svg, BinaryData::info_circle_svgSize },
        { BinaryData::magnet_svg, BinaryData::magnet_svgSize },
        { BinaryData::hand_paper_svg, BinaryData::hand_paper_svgSize },
        { BinaryData::expand_svg, BinaryData::expand_svgSize },
        { BinaryData::search_svg, BinaryData::search_svgSize },
    };

    // Each embedded icon must parse, and at 32 by 32 (1024 pixels) it must fill more than 128 and
    // fewer than 921 pixels: over an eighth and under nine tenths.
    for (const auto& [data, size] : icons)
    {
        SvgButton button (data, (size_t) size);
        button.setSize (32, 32);
        EXPECT_FALSE (button.getIcon().isEmpty());

        // Drawn, but not a solid block: holes and gaps survive the outline.
        const auto filled = countPixels (paint (button, false, false), [] (juce::Colour c) { return c.getAlpha() > 128; });
        EXPECT_GT (filled, 32 * 32 / 8);
        EXPECT_LT (filled, 32 * 32 * 9 / 10);
    }
}

TEST (SvgButton, IconsComeFromTheBytesGivenEvenAtAReusedAddress)
{
    // Icons are parsed once and remembered; a buffer filled anew at the same
    // address must still give its own icon.
    juce::MemoryBlock buffer (squareSvg.getNumBytesAsUTF8());
    buffer.copyFrom (squareSvg.toRawUTF8(), 0, buffer.getSize());
    SvgButton square (buffer.getData(), buffer.getSize());

    const juce::String sameLengthLeftHalf { R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><path d="M0 0h05v10H0z"/></svg>)" };
    // Writing 05 for 5 keeps the byte length equal to the square's, so address and length alone
    // cannot tell the two icons apart.
    ASSERT_EQ (sameLengthLeftHalf.getNumBytesAsUTF8(), buffer.getSize());
    buffer.copyFrom (sameLengthLeftHalf.toRawUTF8(), 0, buffer.getSize());
    SvgButton leftHalf (buffer.getData(), buffer.getSize());
    SvgButton leftHalfAgain (buffer.getData(), buffer.getSize());

    // Each button keeps the icon of the bytes present when it was made, so the square keeps its 10
    // by 10 bounds though the buffer has since changed.
    EXPECT_EQ (square.getIcon().getBounds(), juce::Rectangle<float> (0, 0, 10, 10));
    EXPECT_EQ (leftHalf.getIcon().getBounds(), juce::Rectangle<float> (0, 0, 5, 10));
    EXPECT_EQ (leftHalfAgain.getIcon().getBounds(), leftHalf.getIcon().getBounds());
}

TEST (SvgButton, AnIconIsReadWhenFirstNeededAndOnceForAllItsButtons)
{
    // An icon no other test uses, so that no earlier button has read it; its
    // bytes differ on every run, as a repeated run in one process would
    // otherwise find its own first run's icon.
    const juce::String triangleSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" id=")" + juce::Uuid().toString()
                                   + R"(" viewBox="0 0 10 10"><path d="M0 10L5 0L10 10z"/></svg>)";
    // The count of icons read covers the whole process, so only the change from this point is
    // checked.
    const auto readBefore = SvgButton::getNumberOfIconsRead();

    auto first = makeButton (triangleSvg);
    auto second = makeButton (triangleSvg);
    EXPECT_EQ (SvgButton::getNumberOfIconsRead(), readBefore) << "made, never shown: nothing to read yet";

    // The first paint is what makes the outline get read.
    const auto painted = countPixels (paint (*first, false, false), [] (juce::Colour c) { return c.getAlpha() > 128; });
    EXPECT_GT (painted, 0);
    EXPECT_EQ (SvgButton::getNumberOfIconsRead(), readBefore + 1);

    // Asking the second button for its icon does not read the bytes again.
    EXPECT_EQ (second->getIcon().getBounds(), juce::Rectangle<float> (0, 0, 10, 10));
    EXPECT_EQ (SvgButton::getNumberOfIconsRead(), readBefore + 1) << "the second button shares the outline read";
}
