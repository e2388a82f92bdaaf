#include "resolume/MappingDataBuilder.h"

#include "resolume/PathGeometry.h"
#include "resolume/PreviewMeshBuilder.h"

#include <mapbox/earcut.hpp>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace
{
    namespace MappingIds
    {
        const juce::Identifier data ("data"), look ("look"), vertex ("vertex"), uv ("uv"),
                               extend ("extend"), mirror ("mirror"), index ("index");
        const juce::Identifier resolution ("resolution"), name ("name"), uid ("uid"),
                               point ("point"), intValue ("int");
    }

    // Focals live on the canvas, whose centre is the stage centre.
    constexpr int canvasCentre = 46340;

    enum Layout { perspective = 0, duplicated = 1 };

    using Points = std::vector<juce::Point<float>>;

    Points flatten (const juce::Path& outline)
    {
        Points points;
        juce::PathFlatteningIterator it (outline, juce::AffineTransform(), PathGeometry::flatteningTolerance);

        while (it.next())
            points.push_back ({ it.x1, it.y1 });

        return points;
    }

    juce::String resolutionText (int width, int height)
    {
        return juce::String (width) + ", " + juce::String (height);
    }

    juce::String pointText (juce::Point<float> p)
    {
        char text[2 * maxNumberTextLength + 2];
        auto* end = writeNumberText (text, p.x);
        *end++ = ',';
        *end++ = ' ';
        end = writeNumberText (end, p.y);
        return juce::String (text, (size_t) (end - text));
    }

    bool allFinite (const Points& points)
    {
        for (auto p : points)
            if (! (std::isfinite (p.x) && std::isfinite (p.y)))
                return false;

        return true;
    }

    bool hasArea (juce::Rectangle<float> r)
    {
        return r.getWidth() > 0.0f && r.getHeight() > 0.0f;
    }

    // Mirrors an outline about the centre of its bounds by Arena's flip code.
    juce::Path flipped (juce::Path outline, int flipCode)
    {
        auto centre = outline.getBounds().getCentre();
        auto sx = (flipCode == 1 || flipCode == 3) ? -1.0f : 1.0f;
        auto sy = (flipCode == 2 || flipCode == 3) ? -1.0f : 1.0f;

        if (sx < 0.0f || sy < 0.0f)
            outline.applyTransform (juce::AffineTransform::scale (sx, sy, centre.x, centre.y));

        return outline;
    }

    // The lists of one "look". Outlines are added whole or not at all, so the
    // k-th uv, extend and mirror code always belong to the k-th vertex.
    class LookMesh
    {
    public:
        void addOutline (const Points& ring, const Points& outlineVertices, const Points& outlineUvs,
                         int extendCode, int mirrorCode)
        {
            jassert (ring.size() == outlineVertices.size() && ring.size() == outlineUvs.size());

            if (ring.empty() || ! allFinite (outlineVertices) || ! allFinite (outlineUvs))
                return;

            // earcut sees the whole outline as one ring, whatever its subpaths.
            polygon[0].clear();

            for (auto p : ring)
                polygon[0].push_back ({ p.x, p.y });

            auto base = (std::uint32_t) vertices.size();

            for (auto index : mapbox::earcut<std::uint32_t> (polygon))
                indices.push_back (index + base);

            vertices.insert (vertices.end(), outlineVertices.begin(), outlineVertices.end());
            uvs.insert (uvs.end(), outlineUvs.begin(), outlineUvs.end());
            extendCodes.insert (extendCodes.end(), ring.size(), extendCode);
            mirrorCodes.insert (mirrorCodes.end(), ring.size(), mirrorCode);
        }

        // Children grouped by kind: vertices, uvs, extend, mirror, indices.
        void appendTo (juce::ValueTree& look) const
        {
            for (auto p : vertices)
                appendChild (look, MappingIds::vertex, MappingIds::point, pointText (p));

            for (auto p : uvs)
                appendChild (look, MappingIds::uv, MappingIds::point, pointText (p));

            for (auto code : extendCodes)
                appendChild (look, MappingIds::extend, MappingIds::intValue, code);

            for (auto code : mirrorCodes)
                appendChild (look, MappingIds::mirror, MappingIds::intValue, code);

            for (auto index : indices)
                appendChild (look, MappingIds::index, MappingIds::intValue, (int) index);
        }

    private:
        static void appendChild (juce::ValueTree& parent, const juce::Identifier& type,
                                 const juce::Identifier& property, const juce::var& value)
        {
            parent.appendChild (juce::ValueTree (type, { { property, value } }), nullptr);
        }

        Points vertices, uvs;
        std::vector<int> extendCodes, mirrorCodes;
        std::vector<std::uint32_t> indices;
        std::vector<std::vector<std::array<float, 2>>> polygon { 1 };
    };

    class Builder
    {
    public:
        explicit Builder (const MappingModel& m)
            : model (m),
              stageWidth ((float) m.stageWidth),
              stageHeight ((float) m.stageHeight)
        {
            for (auto* screen : model.screens)
                for (auto* slice : screen->slices)
                    slicesById.emplace (slice->getUid(), slice);

            hidden.insert (model.hiddenIds.begin(), model.hiddenIds.end());
        }

        juce::ValueTree build()
        {
            juce::ValueTree data (MappingIds::data);
            data.setProperty (MappingIds::resolution, resolutionText (model.stageWidth, model.stageHeight), nullptr);

            for (auto* look : model.looks)
                data.appendChild (buildLook (*look), nullptr);

            return data;
        }

    private:
        juce::ValueTree buildLook (const Look& look)
        {
            juce::ValueTree node (MappingIds::look);
            node.setProperty (MappingIds::resolution, resolutionText (look.getWidth(), look.getHeight()), nullptr);
            node.setProperty (MappingIds::name, look.getName(), nullptr);
            node.setProperty (MappingIds::uid, juce::var (look.getUid()), nullptr);

            LookMesh mesh;

            if (isScaledToScreen (look))
                addScaledLook (look, mesh);
            else
                addFocalLook (look, node, mesh);

            mesh.appendTo (node);
            return node;
        }

        // A scaler of 0 means "no screen", even should a screen carry that id.
        bool isScaledToScreen (const Look& look) const
        {
            if (look.getScaler() == 0)
                return false;

            for (auto* screen : model.screens)
                if (screen->getId() == look.getScaler())
                    return true;

            return false;
        }

        juce::Point<float> toDevice (juce::Point<float> pixel) const
        {
            return { (pixel.x / stageWidth - 0.5f) * 2.0f, (pixel.y / stageHeight - 0.5f) * 2.0f };
        }

        bool isHidden (juce::int64 id) const    { return hidden.count (id) > 0; }

        //==============================================================================
        void addScaledLook (const Look& look, LookMesh& mesh)
        {
            for (auto* screen : model.screens)
                if (screen->getId() == look.getScaler())
                    for (auto* slice : screen->slices)
                        if (! isHidden (slice->getUid()))
                            addScaledSlice (*slice, mesh);
        }

        // The output outline decides the points; each takes the input point
        // at the same position, or the last one when the input has fewer.
        void addScaledSlice (const ArenaSlice& slice, LookMesh& mesh)
        {
            auto inputPoints = flatten (flipped (slice.getInputPath(), slice.getFlip()));
            auto ring = flatten (slice.getOutputPath());

            if (inputPoints.empty())
                return;

            Points vertices, uvs;

            for (size_t k = 0; k < ring.size(); ++k)
            {
                auto input = inputPoints[std::min (k, inputPoints.size() - 1)];
                uvs.push_back ({ input.x / stageWidth, input.y / stageHeight });
                vertices.push_back (toDevice (ring[k]));
            }

            mesh.addOutline (ring, vertices, uvs, 0, 0);
        }

        //==============================================================================
        void addFocalLook (const Look& look, juce::ValueTree& node, LookMesh& mesh)
        {
            std::pair<int, int> presetSize { 0, 0 };

            if (look.hasPreset() && model.presetResolution)
                presetSize = model.presetResolution (look.getRoiFile());

            for (auto* focal : look.getFocals())
            {
                if (isHidden (focal->getUid()))
                    continue;

                std::optional<InputBox> input;

                if (auto inputSlice = focal->getInputSlice())
                {
                    // Without a preset size the focal has nowhere to read from.
                    if (presetSize.first <= 0 || presetSize.second <= 0)
                        continue;

                    node.setProperty (MappingIds::resolution, resolutionText (presetSize.first, presetSize.second), nullptr);
                    auto arena = inputSlice->getArenaTransform();
                    input = InputBox { PreviewMeshBuilder::uprightOutlineBounds (inputSlice->getShape(), arena.transform, arena.rotation),
                                       (float) presetSize.first, (float) presetSize.second };
                }

                for (auto id : focal->coveredIds)
                {
                    if (focal->excludedIds.contains (id))
                        continue;

                    auto found = slicesById.find (id);

                    if (found != slicesById.end())
                        addFocalSlice (look, *focal, *found->second, input, mesh);
                }
            }
        }

        // The upright box of a focal's input slice within the preset's content.
        struct InputBox
        {
            juce::Rectangle<float> box;
            float contentWidth, contentHeight;
        };

        // The region of a focal in a slice's own coordinates, and the rotation
        // that turns the slice's coordinates into the region's frame.
        struct Region
        {
            juce::Path outline;
            juce::AffineTransform frame;
        };

        std::optional<Region> regionFor (const Look& look, const FocalSlice& focal, const ArenaSlice& slice,
                                         const juce::Path& sliceOutline) const
        {
            auto focalPlacement = focal.getTransform();

            if (focal.distribution == perspective)
            {
                auto slicePlacement = slice.getTransform();

                if (! slicePlacement.isInvertible())
                    return {};

                Region region { focal.getShape(), juce::AffineTransform::rotation (slicePlacement.rotation - focalPlacement.rotation) };
                region.outline.applyTransform (focalPlacement.transform
                                                   .translated ((float) (model.stageWidth / 2 - canvasCentre),
                                                                (float) (model.stageHeight / 2 - canvasCentre))
                                                   .followedBy (slicePlacement.transform.inverted()));
                return region;
            }

            if (focal.distribution == duplicated)
            {
                // The Look's content, scaled to cover the slice as the focal
                // turns it, centred on the slice.
                auto contentWidth = (float) look.getWidth(), contentHeight = (float) look.getHeight();

                if (contentWidth <= 0.0f || contentHeight <= 0.0f)
                    return {};

                auto sliceBounds = sliceOutline.getBounds();
                auto centre = sliceBounds.getCentre();
                auto turned = sliceBounds.transformedBy (juce::AffineTransform::rotation (focalPlacement.rotation, centre.x, centre.y));
                auto scale = juce::jmax (turned.getWidth() / contentWidth, turned.getHeight() / contentHeight);

                Region region;
                region.outline.addRectangle (0.0f, 0.0f, contentWidth, contentHeight);
                region.outline.applyTransform (juce::AffineTransform::scale (scale)
                                                   .translated (sliceBounds.getWidth() / 2.0f - contentWidth * scale / 2.0f,
                                                                sliceBounds.getHeight() / 2.0f - contentHeight * scale / 2.0f));
                return region;
            }

            return {};
        }

        void addFocalSlice (const Look& look, const FocalSlice& focal, const ArenaSlice& slice,
                            const std::optional<InputBox>& input, LookMesh& mesh) const
        {
            auto outline = slice.getShape();
            auto region = regionFor (look, focal, slice, outline);

            if (! region)
                return;

            auto framed = region->outline;
            framed.applyTransform (region->frame);
            auto frameBounds = framed.getBounds();

            if (! hasArea (frameBounds))
                return;

            // Without tiling, only the part of the slice inside the region shows.
            if (focal.extend == 0)
            {
                auto framedOutline = outline;
                framedOutline.applyTransform (region->frame);

                if (! pathContainsPath (framed, framedOutline))
                    outline = intersectPaths (outline, region->outline);
            }

            auto ring = flatten (outline);
            auto outlineCentre = outline.getBounds().getCentre();
            auto placement = slice.getArenaTransform().transform;
            auto uvFrame = region->frame;

            if (focal.distribution == duplicated)
                uvFrame = uvFrame.rotated (focal.getTransform().rotation, outlineCentre.x, outlineCentre.y);

            auto flipU = focal.flip == 1 || focal.flip == 3;
            auto flipV = focal.flip == 2 || focal.flip == 3;
            auto mirrorCode = focal.mirror > 0 && flipU ? focal.mirror + 1 : focal.mirror;

            Points vertices, uvs;

            for (auto q : ring)
            {
                vertices.push_back (toDevice (q.transformedBy (placement)));

                auto r = q.transformedBy (uvFrame);
                auto u = (r.x - frameBounds.getX()) / frameBounds.getWidth();
                auto v = (r.y - frameBounds.getY()) / frameBounds.getHeight();

                if (flipU) u = 1.0f - u;
                if (flipV) v = 1.0f - v;

                if (input)
                {
                    u = (input->box.getX() + u * input->box.getWidth()) / input->contentWidth;
                    v = (input->box.getY() + v * input->box.getHeight()) / input->contentHeight;
                }

                uvs.push_back ({ u, v });
            }

            mesh.addOutline (ring, vertices, uvs, focal.extend, mirrorCode);
        }

        const MappingModel& model;
        const float stageWidth, stageHeight;
        std::unordered_map<juce::int64, const ArenaSlice*> slicesById;
        std::unordered_set<juce::int64> hidden;
    };
}

char* writeNumberText (char* destination, float value)
{
    // The "C" locale's %.6g of the value widened to double, which is what
    // juce::String (float) writes through a default std::ostream.
    auto result = std::to_chars (destination, destination + maxNumberTextLength, (double) value,
                                 std::chars_format::general, 6);
    jassert (result.ec == std::errc());
    return result.ptr;
}

juce::ValueTree buildMappingData (const MappingModel& model)
{
    return Builder (model).build();
}
