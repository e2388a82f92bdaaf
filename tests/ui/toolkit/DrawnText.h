#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <vector>

// What a component's painting really put on the screen as text: every glyph
// drawn, in its font, with the box its ink covers and the part of it that the
// clipping left visible. Text cut short with an ellipsis, scrolled out of a
// field or drawn past a component's edge shows here as it would to the eye.
namespace ToolkitTest
{
    struct DrawnGlyph
    {
        juce::uint16 glyph;
        juce::Font font;
        juce::Rectangle<float> ink;       // in the painted component's coordinates
        juce::Rectangle<float> visible;   // the ink within the clipping
    };

    // A software renderer that notes each glyph before drawing it.
    class GlyphRecorder : public juce::LowLevelGraphicsSoftwareRenderer
    {
    public:
        explicit GlyphRecorder (const juce::Image& image) : juce::LowLevelGraphicsSoftwareRenderer (image) {}

        void drawGlyphs (juce::Span<const juce::uint16> glyphs, juce::Span<const juce::Point<float>> positions,
                         const juce::AffineTransform& transform) override
        {
            const auto font = getFont();
            const auto height = font.getHeight();
            const auto clip = stack->clip != nullptr ? stack->clip->getClipBounds().toFloat() : juce::Rectangle<float>();

            for (size_t i = 0; i < glyphs.size(); ++i)
            {
                // As the renderer places a glyph: its outline is one unit high.
                const auto place = juce::AffineTransform::scale (height * font.getHorizontalScale(), height)
                                       .translated (positions[i])
                                       .followedBy (transform);
                const auto ink = font.getTypefacePtr()->getGlyphBounds (font.getMetricsKind(), glyphs[i])
                                     .transformedBy (stack->transform.getTransformWith (place));
                drawn.push_back ({ glyphs[i], font, ink, ink.getIntersection (clip) });
            }

            juce::LowLevelGraphicsSoftwareRenderer::drawGlyphs (glyphs, positions, transform);
        }

        std::vector<DrawnGlyph> drawn;
    };

    // The glyphs drawn when the component paints itself and its children.
    inline std::vector<DrawnGlyph> drawnGlyphs (juce::Component& component)
    {
        juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
        GlyphRecorder recorder (image);

        {
            juce::Graphics g (recorder);
            component.paintEntireComponent (g, true);
        }

        return recorder.drawn;
    }

    // The glyphs of a text laid out on one line in a font, blanks left out.
    inline std::vector<juce::uint16> glyphsOf (const juce::String& text, const juce::Font& font)
    {
        juce::GlyphArrangement arrangement;
        arrangement.addLineOfText (font, text, 0.0f, 0.0f);

        juce::Image image (juce::Image::ARGB, 1, 1, true);
        GlyphRecorder recorder (image);

        {
            juce::Graphics g (recorder);
            arrangement.draw (g);
        }

        std::vector<juce::uint16> glyphs;

        for (const auto& drawn : recorder.drawn)
            if (! drawn.ink.isEmpty())
                glyphs.push_back (drawn.glyph);

        return glyphs;
    }

    // The component draws exactly this text, every glyph of it whole and in
    // sight: nothing left out or put in its place, nothing clipped.
    inline ::testing::AssertionResult drawsWhole (juce::Component& component, const juce::String& text)
    {
        const auto drawn = drawnGlyphs (component);
        std::vector<juce::uint16> inked;
        const DrawnGlyph* first = nullptr;

        for (const auto& glyph : drawn)
        {
            if (glyph.ink.isEmpty())
                continue;

            if (first == nullptr)
                first = &glyph;

            inked.push_back (glyph.glyph);

            if (glyph.visible != glyph.ink)
                return ::testing::AssertionFailure() << "a glyph of \"" << text << "\" is cut: its ink "
                                                     << glyph.ink.toString() << " shows only " << glyph.visible.toString()
                                                     << " in a component " << component.getWidth() << " wide";
        }

        if (first == nullptr)
            return ::testing::AssertionFailure() << "nothing drawn for \"" << text << "\"";

        if (inked != glyphsOf (text, first->font))
            return ::testing::AssertionFailure() << "drew " << (int) inked.size() << " glyphs, not the "
                                                 << (int) glyphsOf (text, first->font).size() << " of \"" << text << "\"";

        return ::testing::AssertionSuccess();
    }

    // The height of the first font the component draws text in, 0 when it draws none.
    inline float drawnFontHeight (juce::Component& component)
    {
        const auto drawn = drawnGlyphs (component);
        return drawn.empty() ? 0.0f : drawn.front().font.getHeight();
    }
}
