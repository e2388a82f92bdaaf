/*
 * Turns a MappingSnapshot into a ValueTree that holds, for each Look, a flat mesh: vertices in
 * device space, uvs, one extend code and one mirror code per vertex, and triangle indices.
 * buildMappingData makes a MappingDataBuilder, which indexes slices by uid, and asks it for each
 * Look's LookMapping. buildLook either lays every visible slice of the scaler screen onto the
 * stage, or, for each visible focal, places its region in each covered slice, clips the slice
 * where needed and measures uvs within that region. LookBuilder does the per-slice geometry, and
 * LookMeshBuilder triangulates each outline with earcut and appends its lists. describeLook writes
 * the values buildLook reads into a byte signature, so that a change to a Look's mapping can be
 * detected without rebuilding it.
 */
#include "resolume/MappingDataBuilder.h"

#include "resolume/PathGeometry.h"

#include <mapbox/earcut.hpp>

#include <array>
#include <cmath>
#include <cstring>

namespace
{
    namespace MappingIds
    {
        // Node types and property names of the produced tree: a "data" root with one "look" child
        // per Look, and under each Look one child per vertex, uv, extend code, mirror code and
        // index.
        const juce::Identifier data ("data"), look ("look"), vertex ("vertex"), uv ("uv"),
                               extend ("extend"), mirror ("mirror"), index ("index");
        const juce::Identifier resolution ("resolution"), name ("name"), uid ("uid"),
                               point ("point"), intValue ("int");
    }

    using SliceData = MappingSnapshot::SliceData;
    using FocalData = MappingSnapshot::FocalData;
    using LookData = MappingSnapshot::LookData;

    // Focals live on the canvas, whose centre is the stage centre.
    constexpr int canvasCentre = 46340;

    // Values of FocalData::distribution. For any other value regionFor gives no region, and the
    // focal adds nothing.
    enum Layout { perspective = 0, duplicated = 1 };

    using Points = std::vector<juce::Point<float>>;

    // Each point is the start of one flattened segment, so a closed outline gives each corner
    // once, without the first corner repeated at the end. Curves become short lines within
    // PathGeometry::flatteningTolerance. An empty path gives no points.
    Points flatten (const juce::Path& outline)
    {
        Points points;
        juce::PathFlatteningIterator it (outline, juce::AffineTransform(), PathGeometry::flatteningTolerance);

        while (it.next())
            points.push_back ({ it.x1, it.y1 });

        return points;
    }

    // For example, 1920 and 1080 give "1920, 1080".
    juce::String resolutionText (int width, int height)
    {
        return juce::String (width) + ", " + juce::String (height);
    }

    // A zero stage width or height turns the divisions in toDevice and in the uvs into infinities
    // or NaN. addOutline drops such outlines whole.
    bool allFinite (const Points& points)
    {
        for (auto p : points)
            if (! (std::isfinite (p.x) && std::isfinite (p.y)))
                return false;

        return true;
    }

    // Zero or negative sides fail. addFocalSlice checks this before it divides by the frame's
    // width and height.
    bool hasArea (juce::Rectangle<float> r)
    {
        return r.getWidth() > 0.0f && r.getHeight() > 0.0f;
    }

    // Mirrors an outline about the centre of its bounds by Arena's flip code.
    juce::Path flipped (juce::Path outline, int flipCode)
    {
        // Flip code 1 negates x, 2 negates y, 3 negates both, and any other code leaves the
        // outline as it is. Mirroring about the bounds centre keeps the same box: with bounds from
        // 0 to 100, the centre is 50 and x = 10 becomes 90.
        auto centre = outline.getBounds().getCentre();
        auto sx = (flipCode == 1 || flipCode == 3) ? -1.0f : 1.0f;
        auto sy = (flipCode == 2 || flipCode == 3) ? -1.0f : 1.0f;

        if (sx < 0.0f || sy < 0.0f)
            outline.applyTransform (juce::AffineTransform::scale (sx, sy, centre.x, centre.y));

        return outline;
    }

    // Gathers the lists of one "look". Outlines are added whole or not at
    // all, so the k-th uv, extend and mirror code always belong to the k-th vertex.
    class LookMeshBuilder
    {
    public:
        // Holds a reference only, so the LookMapping must outlive the builder.
        explicit LookMeshBuilder (LookMapping& target) : mapping (target) {}

        void addOutline (const Points& ring, const Points& outlineVertices, const Points& outlineUvs,
                         int extendCode, int mirrorCode)
        {
            jassert (ring.size() == outlineVertices.size() && ring.size() == outlineUvs.size());

            // Skipping the whole outline, rather than single bad points, keeps all five lists
            // aligned.
            if (ring.empty() || ! allFinite (outlineVertices) || ! allFinite (outlineUvs))
                return;

            // earcut sees the whole outline as one ring, whatever its subpaths.
            polygon[0].clear();

            for (auto p : ring)
                polygon[0].push_back ({ p.x, p.y });

            // earcut numbers this ring's points from 0. Adding the count of vertices already
            // present makes the indices point into the shared list: after a first outline of 4
            // vertices, earcut's index 0 becomes 4.
            auto base = (std::uint32_t) mapping.vertices.size();

            // The triangulation runs on the ring in its own coordinates, not on the device
            // vertices. The indices still fit because both lists have the same count and order. If
            // earcut finds no triangles, the vertices are appended anyway and no index refers to
            // them.
            for (auto index : mapbox::earcut<std::uint32_t> (polygon))
                mapping.indices.push_back (index + base);

            mapping.vertices.insert (mapping.vertices.end(), outlineVertices.begin(), outlineVertices.end());
            mapping.uvs.insert (mapping.uvs.end(), outlineUvs.begin(), outlineUvs.end());
            // Every vertex of one outline gets the same extend code and mirror code.
            mapping.extendCodes.insert (mapping.extendCodes.end(), ring.size(), extendCode);
            mapping.mirrorCodes.insert (mapping.mirrorCodes.end(), ring.size(), mirrorCode);
        }

    private:
        LookMapping& mapping;
        // One polygon with a single ring, cleared and refilled for each outline so that its
        // storage is reused.
        std::vector<std::vector<std::array<float, 2>>> polygon { 1 };
    };

    // The upright box of a focal's input slice within the preset's content.
    struct InputBox
    {
        juce::Rectangle<float> box;
        // The preset content size in pixels. The uvs are divided by it, so a point inside the
        // preset gets a uv from 0 to 1.
        float contentWidth, contentHeight;
    };

    // The region of a focal in a slice's own coordinates, and the rotation
    // that turns the slice's coordinates into the region's frame.
    struct Region
    {
        juce::Path outline;
        juce::AffineTransform frame;
    };

    //==============================================================================
    // The values a Look's mapping is made from, written one after another.
    // Numbers keep their exact bits, so any change at all tells.
    class Signature
    {
    public:
        // Values are written in the machine's own representation. Because the bits are exact, 0.0f
        // and -0.0f write different bytes.
        explicit Signature (juce::MemoryOutputStream& destination) : out (destination) {}

        void add (juce::int64 value)    { out.write (&value, sizeof (value)); }
        void add (int value)            { out.write (&value, sizeof (value)); }
        void add (bool value)           { out.writeByte (value ? 1 : 0); }
        void add (float value)          { out.write (&value, sizeof (value)); }

        // The length comes first, so that "ab" followed by "c" writes different bytes from "a"
        // followed by "bc".
        void add (const juce::String& text)
        {
            add ((int) text.getNumBytesAsUTF8());
            out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
        }

        void add (const juce::AffineTransform& t)
        {
            for (auto v : { t.mat00, t.mat01, t.mat02, t.mat10, t.mat11, t.mat12 })
                add (v);
        }

        // regionFor and addFocalSlice read both parts of a Transform: the matrix and the separate
        // rotation angle.
        void add (const Transform& t)
        {
            add (t.transform);
            add (t.rotation);
        }

        void add (juce::Rectangle<float> r)
        {
            for (auto v : { r.getX(), r.getY(), r.getWidth(), r.getHeight() })
                add (v);
        }

        void add (const juce::Path& path)
        {
            // The winding rule comes first because it changes the filled area without moving any
            // point.
            add (path.isUsingNonZeroWinding());

            for (juce::Path::Iterator i (path); i.next();)
            {
                // The element type comes before its coordinates, so a lineTo and a startNewSubPath
                // at the same point still differ.
                out.writeByte ((char) i.elementType);

                switch (i.elementType)
                {
                    case juce::Path::Iterator::startNewSubPath:
                    case juce::Path::Iterator::lineTo:          add (i.x1); add (i.y1); break;
                    case juce::Path::Iterator::quadraticTo:     add (i.x1); add (i.y1); add (i.x2); add (i.y2); break;
                    case juce::Path::Iterator::cubicTo:         add (i.x1); add (i.y1); add (i.x2); add (i.y2); add (i.x3); add (i.y3); break;
                    case juce::Path::Iterator::closePath:       break;
                    default:                                    break;
                }
            }

            // An end marker, so that a path followed by more values cannot read the same as a
            // longer path.
            out.writeByte (-1);
        }

        void add (const juce::Array<juce::int64>& ids)
        {
            // The count goes before the ids, for the same reason as a string's length.
            add (ids.size());

            for (auto id : ids)
                add (id);
        }

    private:
        juce::MemoryOutputStream& out;
    };
}

//==============================================================================
MappingDataBuilder::MappingDataBuilder (const MappingSnapshot& s)
    : snapshot (s)
{
    // The first slice of an id wins, should ids repeat.
    for (auto& screen : snapshot.screens)
        for (auto& slice : screen.slices)
            slicesById.emplace (slice.uid, &slice);
}

// Holds both slice uids and focal uids. buildLook checks slice uids for a Look scaled to a screen,
// and focal uids otherwise.
bool MappingDataBuilder::isHidden (juce::int64 id) const
{
    return snapshot.hiddenIds.count (id) > 0;
}

// A scaler of 0 means "no screen", even should a screen carry that id.
bool MappingDataBuilder::isScaledToScreen (const LookData& look) const
{
    if (look.scaler == 0)
        return false;

    for (auto& screen : snapshot.screens)
        if (screen.id == look.scaler)
            return true;

    return false;
}

// Points into the snapshot, so it is valid only while the snapshot lives. Unknown ids give null,
// and buildLook skips them.
const SliceData* MappingDataBuilder::findSlice (juce::int64 id) const
{
    auto found = slicesById.find (id);
    return found != slicesById.end() ? found->second : nullptr;
}

namespace
{
    class LookBuilder
    {
    public:
        LookBuilder (const MappingSnapshot& s, LookMapping& target)
            : snapshot (s), mesh (target), mapping (target),
              stageWidth ((float) s.stageWidth), stageHeight ((float) s.stageHeight)
        {
        }

        juce::Point<float> toDevice (juce::Point<float> pixel) const
        {
            // Maps 0 to stageWidth onto -1 to 1, and y the same way, without turning it over. On a
            // 1920-wide stage, x = 480 gives (0.25 - 0.5) * 2 = -0.5, and x = 1920 gives 1.
            return { (pixel.x / stageWidth - 0.5f) * 2.0f, (pixel.y / stageHeight - 0.5f) * 2.0f };
        }

        // The output outline decides the points; each takes the input point
        // at the same position, or the last one when the input has fewer.
        void addScaledSlice (const SliceData& slice)
        {
            // The input is flipped before it is flattened, so the uvs read the mirrored content.
            auto inputPoints = flatten (flipped (slice.inputPath, slice.flip));
            auto ring = flatten (slice.outputPath);

            // Without input points there is nothing to take uvs from. An empty output ring is
            // dropped later by addOutline.
            if (inputPoints.empty())
                return;

            Points vertices, uvs;

            for (size_t k = 0; k < ring.size(); ++k)
            {
                // If the output ring has 6 points and the input has 4, then k = 4 and k = 5 both
                // take input point 3.
                auto input = inputPoints[std::min (k, inputPoints.size() - 1)];
                uvs.push_back ({ input.x / stageWidth, input.y / stageHeight });
                vertices.push_back (toDevice (ring[k]));
            }

            // Slices scaled to a screen always get extend code 0 and mirror code 0.
            mesh.addOutline (ring, vertices, uvs, 0, 0);
        }

        std::optional<Region> regionFor (const LookData& look, const FocalData& focal, const SliceData& slice,
                                         const juce::Path& sliceOutline) const
        {
            auto focalPlacement = focal.transform;

            if (focal.distribution == perspective)
            {
                // The focal's shape goes onto the canvas and is shifted so that the canvas centre
                // lands on the stage centre. It is then taken into the slice's own coordinates by
                // the inverse of the slice's placement. On a 1920 x 1080 stage the shift is (960 -
                // 46340, 540 - 46340) = (-45380, -45800).
                auto slicePlacement = slice.transform;

                // A placement that cannot be inverted gives no region, so this slice is skipped
                // for this focal.
                if (! slicePlacement.isInvertible())
                    return {};

                Region region { focal.shape, juce::AffineTransform::rotation (slicePlacement.rotation - focalPlacement.rotation) };
                region.outline.applyTransform (focalPlacement.transform
                                                   .translated ((float) (snapshot.stageWidth / 2 - canvasCentre),
                                                                (float) (snapshot.stageHeight / 2 - canvasCentre))
                                                   .followedBy (slicePlacement.transform.inverted()));
                return region;
            }

            if (focal.distribution == duplicated)
            {
                // The Look's content, scaled to cover the slice as the focal
                // turns it, centred on the slice.
                auto contentWidth = (float) look.width, contentHeight = (float) look.height;

                // A Look without a positive size has no content to scale, so the focal gives no
                // region.
                if (contentWidth <= 0.0f || contentHeight <= 0.0f)
                    return {};

                // Example with rotation 0, slice bounds of 200 x 100 and content of 1920 x 1080:
                // the scale is max(0.104, 0.093) = 0.104. The content becomes 200 x 112.5 and is
                // shifted by (0, 50 - 56.25 = -6.25), so it overflows the slice in height only.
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

        void addFocalSlice (const LookData& look, const FocalData& focal, const SliceData& slice,
                            const std::optional<InputBox>& input)
        {
            // A copy, because it may be clipped to the region below.
            auto outline = slice.shape;
            auto region = regionFor (look, focal, slice, outline);

            if (! region)
                return;

            auto framed = region->outline;
            framed.applyTransform (region->frame);
            // These bounds are the span that u and v run from 0 to 1 over.
            auto frameBounds = framed.getBounds();

            if (! hasArea (frameBounds))
                return;

            // Without tiling, only the part of the slice inside the region shows.
            if (focal.extend == 0)
            {
                // Containment is tested with both paths turned into the frame, while the clip uses
                // them unturned. Turning both paths the same way does not change whether one
                // contains the other. Any other extend value keeps the whole slice, so its uvs may
                // fall outside 0 to 1, and the extend code goes along with them.
                auto framedOutline = outline;
                framedOutline.applyTransform (region->frame);

                if (! pathContainsPath (framed, framedOutline))
                    outline = intersectPaths (outline, region->outline);
            }

            // The ring stays in slice coordinates. The vertices reach the stage through the
            // slice's Arena placement, and the uvs reach the region through the frame.
            auto ring = flatten (outline);
            auto outlineCentre = outline.getBounds().getCentre();
            auto placement = slice.arenaTransform.transform;
            auto uvFrame = region->frame;

            // For a duplicated focal, the uvs are also turned by the focal's rotation about the
            // outline's centre.
            if (focal.distribution == duplicated)
                uvFrame = uvFrame.rotated (focal.transform.rotation, outlineCentre.x, outlineCentre.y);

            auto flipU = focal.flip == 1 || focal.flip == 3;
            auto flipV = focal.flip == 2 || focal.flip == 3;
            // A horizontal flip raises a nonzero mirror code by one: mirror 1 with flip 1 gives 2.
            // Mirror 0 stays 0.
            auto mirrorCode = focal.mirror > 0 && flipU ? focal.mirror + 1 : focal.mirror;

            Points vertices, uvs;

            for (auto q : ring)
            {
                vertices.push_back (toDevice (q.transformedBy (placement)));

                auto r = q.transformedBy (uvFrame);
                // The position within the framed region's bounds: with bounds from x = 100 to x =
                // 300, r.x = 150 gives u = 0.25.
                auto u = (r.x - frameBounds.getX()) / frameBounds.getWidth();
                auto v = (r.y - frameBounds.getY()) / frameBounds.getHeight();

                if (flipU) u = 1.0f - u;
                if (flipV) v = 1.0f - v;

                if (input)
                {
                    // The uv moves into the input box and then becomes a fraction of the preset.
                    // With a box at x = 480 of width 960 and content 1920 wide, u = 0.5 gives (480
                    // + 480) / 1920 = 0.5.
                    u = (input->box.getX() + u * input->box.getWidth()) / input->contentWidth;
                    v = (input->box.getY() + v * input->box.getHeight()) / input->contentHeight;
                }

                uvs.push_back ({ u, v });
            }

            mesh.addOutline (ring, vertices, uvs, focal.extend, mirrorCode);
        }

        // With an input slice: its box within the preset's content, and the
        // Look takes the preset's resolution.
        std::optional<InputBox> inputFor (const LookData& look, const FocalData& focal)
        {
            // This replaces the Look-size resolution that buildLook set. It is set again for every
            // focal with an input slice, always from the same preset size.
            mapping.resolution = resolutionText (look.presetSize.first, look.presetSize.second);
            return InputBox { focal.inputBox, (float) look.presetSize.first, (float) look.presetSize.second };
        }

    private:
        const MappingSnapshot& snapshot;
        LookMeshBuilder mesh;
        LookMapping& mapping;
        const float stageWidth, stageHeight;
    };

    bool hasPresetSize (const LookData& look)
    {
        return look.presetSize.first > 0 && look.presetSize.second > 0;
    }
}

// The mapping starts with the Look's own size as its resolution, and inputFor may replace it.
LookMapping MappingDataBuilder::buildLook (const LookData& look) const
{
    LookMapping mapping;
    mapping.resolution = resolutionText (look.width, look.height);
    LookBuilder builder (snapshot, mapping);

    if (isScaledToScreen (look))
    {
        // Focals are ignored here. Every screen with the scaler's id adds its visible slices, in
        // their order.
        for (auto& screen : snapshot.screens)
            if (screen.id == look.scaler)
                for (auto& slice : screen.slices)
                    if (! isHidden (slice.uid))
                        builder.addScaledSlice (slice);

        return mapping;
    }

    // Vertices follow the order of the focals, and within each focal the order of its covered ids.
    for (auto& focal : look.focals)
    {
        if (isHidden (focal.uid))
            continue;

        std::optional<InputBox> input;

        if (focal.hasInputSlice)
        {
            // Without a preset size the focal has nowhere to read from.
            if (! hasPresetSize (look))
                continue;

            // The same input box serves every covered slice of this focal.
            input = builder.inputFor (look, focal);
        }

        for (auto id : focal.coveredIds)
        {
            if (focal.excludedIds.contains (id))
                continue;

            if (auto* slice = findSlice (id))
                builder.addFocalSlice (look, focal, *slice, input);
        }
    }

    return mapping;
}

// Mirrors buildLook: whatever it reads is written here, in its order.
void MappingDataBuilder::describeLook (const LookData& look, juce::MemoryOutputStream& out) const
{
    // The order of these writes is part of the signature, so reordering them makes every earlier
    // signature differ. The name and uid are not used by the mesh, but lookTree writes them out.
    Signature signature (out);
    signature.add (snapshot.stageWidth);
    signature.add (snapshot.stageHeight);
    signature.add (look.uid);
    signature.add (look.name);
    signature.add (look.width);
    signature.add (look.height);

    if (isScaledToScreen (look))
    {
        // The scaler is nonzero on this path, which sets it apart from the 0 that the focal path
        // writes in the same place.
        signature.add (look.scaler);

        for (auto& screen : snapshot.screens)
        {
            if (screen.id != look.scaler)
                continue;

            signature.add ((int) screen.slices.size());

            for (auto& slice : screen.slices)
            {
                // The hidden flag is written even for hidden slices, so hiding a slice changes the
                // signature although its geometry is left out.
                signature.add (isHidden (slice.uid));

                if (isHidden (slice.uid))
                    continue;

                signature.add (slice.inputPath);
                signature.add (slice.flip);
                signature.add (slice.outputPath);
            }
        }

        return;
    }

    // Stands where the scaled path writes the scaler. isScaledToScreen never accepts a scaler of
    // 0, so the two paths cannot give the same bytes.
    signature.add ((juce::int64) 0);
    // Written even when no focal has an input slice, since hasPresetSize and inputFor read it.
    signature.add (look.presetSize.first);
    signature.add (look.presetSize.second);
    signature.add ((int) look.focals.size());

    for (auto& focal : look.focals)
    {
        signature.add (isHidden (focal.uid));

        if (isHidden (focal.uid))
            continue;

        signature.add (focal.hasInputSlice);
        signature.add (focal.inputBox);
        signature.add (focal.shape);
        signature.add (focal.transform);
        signature.add (focal.distribution);
        signature.add (focal.flip);
        signature.add (focal.mirror);
        signature.add (focal.extend);
        signature.add (focal.coveredIds);
        signature.add (focal.excludedIds);

        for (auto id : focal.coveredIds)
        {
            auto* slice = findSlice (id);
            // Recording whether each slice was found means an id that starts or stops matching a
            // slice changes the signature. Slices are written for excluded ids too.
            signature.add (slice != nullptr);

            if (slice != nullptr)
            {
                signature.add (slice->shape);
                signature.add (slice->transform);
                signature.add (slice->arenaTransform);
            }
        }
    }
}

//==============================================================================
namespace
{
    void appendChild (juce::ValueTree& parent, const juce::Identifier& type,
                      const juce::Identifier& property, const juce::var& value)
    {
        // One child per value, each holding a single property.
        parent.appendChild (juce::ValueTree (type, { { property, value } }), nullptr);
    }

    juce::ValueTree lookTree (const LookData& look, const LookMapping& mapping)
    {
        // Five flat lists follow one another. The k-th vertex, uv, extend code and mirror code
        // belong together, and the indices refer to the vertex list.
        juce::ValueTree node (MappingIds::look);
        node.setProperty (MappingIds::resolution, mapping.resolution, nullptr);
        node.setProperty (MappingIds::name, look.name, nullptr);
        node.setProperty (MappingIds::uid, juce::var (look.uid), nullptr);

        for (auto p : mapping.vertices)
            appendChild (node, MappingIds::vertex, MappingIds::point, pointText (p));

        for (auto p : mapping.uvs)
            appendChild (node, MappingIds::uv, MappingIds::point, pointText (p));

        for (auto code : mapping.extendCodes)
            appendChild (node, MappingIds::extend, MappingIds::intValue, code);

        for (auto code : mapping.mirrorCodes)
            appendChild (node, MappingIds::mirror, MappingIds::intValue, code);

        for (auto index : mapping.indices)
            appendChild (node, MappingIds::index, MappingIds::intValue, (int) index);

        return node;
    }
}

juce::ValueTree buildMappingData (const MappingSnapshot& snapshot)
{
    MappingDataBuilder builder (snapshot);

    juce::ValueTree data (MappingIds::data);
    // The root carries the stage size. Each Look adds a child in snapshot order, even when its
    // mesh is empty.
    data.setProperty (MappingIds::resolution, resolutionText (snapshot.stageWidth, snapshot.stageHeight), nullptr);

    for (auto& look : snapshot.looks)
        data.appendChild (lookTree (look, builder.buildLook (look)), nullptr);

    return data;
}

juce::ValueTree buildMappingData (const MappingModel& model)
{
    // Takes a snapshot of the model and builds from that.
    return buildMappingData (MappingSnapshot::of (model));
}

juce::String pointText (juce::Point<float> p)
{
    // Room for two numbers and the ", " between them. No terminator is needed, because the String
    // is made from an explicit length.
    char text[2 * maxNumberTextLength + 2];
    auto* end = writeNumberText (text, p.x);
    *end++ = ',';
    *end++ = ' ';
    end = writeNumberText (end, p.y);
    return juce::String (text, (size_t) (end - text));
}
