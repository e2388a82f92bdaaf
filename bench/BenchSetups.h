#pragma once

// Arena setup files for the benchmarks: slices in a grid over a 3840 x 2160
// composition, cut into screens of equal size, as a show-sized stage might
// be. Every fourth slice has a bezier mask (an ellipse of 12 points), so
// outlines with curves are part of the work. Header-only: each benchmark is
// one executable made from one source file.

#include <juce_core/juce_core.h>

#include <cmath>

namespace benchSetups
{
    constexpr int compositionWidth = 3840, compositionHeight = 2160;

    struct Grid
    {
        int columns, rows;
        float cellWidth, cellHeight;
    };

    // About twice as many columns as rows: 8 slices give 4 x 2, 128 give
    // 16 x 8, 2048 give 64 x 32.
    inline Grid gridFor (int sliceCount)
    {
        auto columns = juce::jmax (1, (int) std::lround (std::sqrt (2.0 * sliceCount)));
        auto rows = (sliceCount + columns - 1) / columns;
        return { columns, rows, (float) compositionWidth / (float) columns, (float) compositionHeight / (float) rows };
    }

    inline juce::String rectangle (const char* tag, juce::Rectangle<float> area)
    {
        juce::String text;
        text << "<" << tag << " orientation=\"0\">"
             << "<v x=\"" << area.getX() << "\" y=\"" << area.getY() << "\"/>"
             << "<v x=\"" << area.getRight() << "\" y=\"" << area.getY() << "\"/>"
             << "<v x=\"" << area.getRight() << "\" y=\"" << area.getBottom() << "\"/>"
             << "<v x=\"" << area.getX() << "\" y=\"" << area.getBottom() << "\"/>"
             << "</" << tag << ">\n";
        return text;
    }

    inline juce::String bezierEllipse (juce::Rectangle<float> area)
    {
        juce::String text;
        text << "<SliceMask><ShapeObject><Params><ParamChoice name=\"Point Mode\" value=\"PM_BEZIER\"/></Params>"
             << "<Shape><Contour><points>";

        for (int i = 0; i < 12; ++i)
        {
            auto angle = (float) i * juce::MathConstants<float>::twoPi / 12.0f;
            text << "<v x=\"" << area.getCentreX() + area.getWidth() * 0.5f * std::cos (angle)
                 << "\" y=\"" << area.getCentreY() + area.getHeight() * 0.5f * std::sin (angle) << "\"/>";
        }

        text << "</points></Contour></Shape></ShapeObject></SliceMask>\n";
        return text;
    }

    inline juce::String slice (int id, juce::Rectangle<float> area, bool masked)
    {
        juce::String text;
        text << "<Slice uniqueId=\"" << id << "\">\n"
             << "<Params name=\"Common\"><Param name=\"Name\" value=\"Slice " << id << "\"/>"
             << "<Param name=\"Enabled\" value=\"1\"/></Params>\n"
             << "<Params name=\"Output\"><Param name=\"Flip\" value=\"0\"/></Params>\n"
             << rectangle ("InputRect", area)
             << rectangle ("OutputRect", area)
             << (masked ? bezierEllipse (area) : juce::String())
             << "</Slice>\n";
        return text;
    }

    // The setup text: screens x slicesPerScreen slices, filling the grid row
    // by row; slice ids count from 1, screen ids from 1000000.
    inline juce::String makeSetup (int screens, int slicesPerScreen)
    {
        auto grid = gridFor (screens * slicesPerScreen);

        juce::MemoryOutputStream out;
        out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<XmlState name=\"Bench\">\n<ScreenSetup name=\"ScreenSetup\">\n"
            << "<CurrentCompositionTextureSize width=\"" << compositionWidth << "\" height=\"" << compositionHeight << "\"/>\n"
            << "<screens>\n";

        for (int s = 0; s < screens; ++s)
        {
            out << "<Screen name=\"Screen " << s + 1 << "\" uniqueId=\"" << 1000000 + s << "\">\n"
                << "<Params name=\"Params\"><Param name=\"Hidden\" value=\"0\"/></Params>\n<layers>\n";

            for (int k = 0; k < slicesPerScreen; ++k)
            {
                auto i = s * slicesPerScreen + k;
                juce::Rectangle<float> area ((float) (i % grid.columns) * grid.cellWidth,
                                             (float) (i / grid.columns) * grid.cellHeight,
                                             grid.cellWidth * 0.9f, grid.cellHeight * 0.9f);
                out << slice (i + 1, area, i % 4 == 3);
            }

            out << "</layers>\n<OutputDevice><OutputDeviceVirtual width=\"1920\" height=\"1080\"/></OutputDevice>\n</Screen>\n";
        }

        out << "</screens>\n</ScreenSetup>\n</XmlState>\n";
        return out.toString();
    }
}
