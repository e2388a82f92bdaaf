/*
 * Reads an Arena screen setup file into an ArenaSetup: the composition size, and for each Screen
 * or DmxScreen its name, id, visibility, output size and slices. readArenaSetup drives
 * readCompositionSizeOf and readScreensOf, which lead down to readScreen and readLayer. readLayer
 * fills one ArenaSliceRecord from its Params groups, rectangles, mask and contours, then empties
 * outlines that fail isWithinOutlineWorkLimits. Tags match in any case, attribute and param names
 * only exactly. Every number passes through a reader that clamps or zeroes out-of-range values.
 */
#include "support/XmlElementArenaSetupReader.h"

#include "platform/BoundedXmlReader.h"
#include "resolume/PathGeometry.h"

#include <cmath>
#include <limits>
#include <vector>

namespace
{
    // The largest accepted composition width or height; readCompositionSide falls back to its
    // default beyond it.
    constexpr int maxCompositionSide = 65536;

    // Compositions are at most 65536 pixels wide, and slices sit on or near
    // them. A coordinate far beyond that is not a real slice's, and could make
    // its curves flatten into millions of points.
    constexpr float maxCoordinate = 1000000.0f;

    // Arena's files come through the program's bounded reader: a file that is
    // too large, nested too deeply, damaged or not a regular file gives no
    // element, and so no setup.
    std::unique_ptr<juce::XmlElement> parseArenaXml (const juce::File& file)
    {
        return platform::BoundedXmlReader::read (file);
    }

    //==============================================================================
    // Optional white space and sign, then digits up to the first other
    // character; no digits give 0. Values beyond the 64-bit range saturate
    // instead of wrapping into unrelated ids.
    juce::int64 readSignedDecimal (const juce::String& text)
    {
        // e.g. "  -42abc" skips the spaces, takes the sign, reads 42 and stops at 'a', giving -42.
        auto p = text.getCharPointer().findEndOfWhitespace();
        bool negative = false;

        if (*p == '-' || *p == '+')
        {
            negative = (*p == '-');
            ++p;
        }

        // A negative number may reach one past the int64 maximum, which is the magnitude of its
        // minimum.
        const std::uint64_t limit = negative ? (std::uint64_t) std::numeric_limits<juce::int64>::max() + 1u
                                             : (std::uint64_t) std::numeric_limits<juce::int64>::max();
        std::uint64_t value = 0;

        for (auto c = *p; c >= '0' && c <= '9'; c = *++p)
        {
            auto digit = (std::uint64_t) (c - '0');

            // The exact test for value * 10 + digit > limit, rearranged so it cannot overflow. For
            // the text 9223372036854775808, value 922337203685477580 exceeds (limit - 8) / 10 =
            // 922337203685477579, so the result saturates at the maximum.
            if (value > (limit - digit) / 10u)
            {
                value = limit;
                break;
            }

            value = value * 10u + digit;
        }

        if (! negative)
            return (juce::int64) value;

        // The minimum's magnitude cannot be negated as int64, so it is returned directly;
        // -9223372036854775808 reaches value == limit and gives the minimum.
        return value == limit ? std::numeric_limits<juce::int64>::min() : -(juce::int64) value;
    }

    int readInt (const juce::XmlElement& element, const char* attribute, int defaultValue)
    {
        if (! element.hasAttribute (attribute))
            return defaultValue;

        auto value = readSignedDecimal (element.getStringAttribute (attribute));
        // e.g. 5000000000 becomes 2147483647 instead of wrapping.
        return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                                   (juce::int64) std::numeric_limits<int>::max(), value);
    }

    // A number that does not fit a float (or is not a number at all) reads as
    // 0, so no infinity or NaN reaches the outlines.
    float readFloat (const juce::String& text)
    {
        auto value = (float) text.getDoubleValue();
        // e.g. 1e40 overflows a float to infinity and reads as 0.
        return std::isfinite (value) ? value : 0.0f;
    }

    // A coordinate also reads as 0 when it lies far outside any composition.
    float readCoordinate (const juce::String& text)
    {
        auto value = readFloat (text);
        // e.g. 2000000 reads as 0, while -999999 stays.
        return std::abs (value) <= maxCoordinate ? value : 0.0f;
    }

    //==============================================================================
    bool hasTag (const juce::XmlElement& element, const char* tag)
    {
        // Arena's tags match in any case; XmlElement::hasTagName would assert on that.
        return element.getTagName().equalsIgnoreCase (tag);
    }

    const juce::XmlElement* findFirstChild (const juce::XmlElement* parent, const char* tag)
    {
        if (parent == nullptr)
            return nullptr;

        for (auto* child : parent->getChildIterator())
            if (! child->isTextElement() && hasTag (*child, tag))
                return child;

        return nullptr;
    }

    const juce::XmlElement* findFirstChildElement (const juce::XmlElement* parent)
    {
        if (parent == nullptr)
            return nullptr;

        for (auto* child : parent->getChildIterator())
            if (! child->isTextElement())
                return child;

        return nullptr;
    }

    juce::Point<float> readPoint (const juce::XmlElement& element)
    {
        return { readCoordinate (element.getStringAttribute ("x", "0.0")),
                 readCoordinate (element.getStringAttribute ("y", "0.0")) };
    }

    juce::Array<juce::Point<float>> readPoints (const juce::XmlElement& parent, const char* onlyTag = nullptr)
    {
        juce::Array<juce::Point<float>> points;

        for (auto* child : parent.getChildIterator())
            if (! child->isTextElement() && (onlyTag == nullptr || hasTag (*child, onlyTag)))
                points.add (readPoint (*child));

        return points;
    }

    void addClosedPolygon (juce::Path& path, const juce::Array<juce::Point<float>>& points)
    {
        // An empty list still makes a one-point closed sub-path at the origin, which
        // refuseIfTooComplex uses as an empty outline.
        path.startNewSubPath (points.isEmpty() ? juce::Point<float>() : points.getFirst());

        for (int i = 1; i < points.size(); ++i)
            path.lineTo (points.getReference (i));

        path.closeSubPath();
    }

    juce::Path makeClosedPolygon (const juce::Array<juce::Point<float>>& points)
    {
        juce::Path path;
        addClosedPolygon (path, points);
        return path;
    }

    // An outline too complex to map within a frame or two (see
    // isWithinOutlineWorkLimits) reads as if it had no points.
    void refuseIfTooComplex (juce::Path& outline)
    {
        if (! isWithinOutlineWorkLimits (outline))
            outline = makeClosedPolygon ({});
    }

    //==============================================================================
    void readCommonParams (const juce::XmlElement& params, ArenaSliceRecord& record)
    {
        for (auto* param : params.getChildIterator())
        {
            if (param->isTextElement() || ! hasTag (*param, "Param"))
                continue;

            auto paramName = param->getStringAttribute ("name");

            if (paramName == "Name")
                record.name = param->hasAttribute ("value") ? param->getStringAttribute ("value") : juce::String ("Slice");
            else if (paramName == "Enabled")
                record.enabled = readSignedDecimal (param->getStringAttribute ("value", "1")) != 0;
        }
    }

    void readOutputParams (const juce::XmlElement& params, ArenaSliceRecord& record)
    {
        for (auto* param : params.getChildIterator())
            if (! param->isTextElement() && hasTag (*param, "Param") && param->getStringAttribute ("name") == "Flip")
                record.flip = readInt (*param, "value", 0);
    }

    void readInputParams (const juce::XmlElement& params, ArenaSliceRecord& record)
    {
        for (auto* param : params.getChildIterator())
            if (! param->isTextElement() && param->getStringAttribute ("name") == "Fixture")
                record.fixture = param->getStringAttribute ("value");
    }

    void readRect (const juce::XmlElement* rect, juce::Path& shape, float& orientation)
    {
        if (rect == nullptr)
            return;

        orientation = readFloat (rect->getStringAttribute ("orientation", "0"));
        shape = makeClosedPolygon (readPoints (*rect));
    }

    void addMaskContour (juce::Path& path, const juce::Array<juce::Point<float>>& points, bool bezier)
    {
        auto n = points.size();
        // Indices past the end read as the origin, so a bezier contour whose count does not fit
        // anchor-plus-pairs still builds.
        auto pointAt = [&] (int index) { return index < n ? points[index] : juce::Point<float>(); };

        path.startNewSubPath (pointAt (0));

        // With six points the segments run 0 to 3 with controls 1 and 2, then 3 to 0 with controls
        // 4 and 5; the (k + 2) % n wraps that last end to index 0.
        if (bezier)
        {
            // Arena's bezier contours hold an anchor followed by two control
            // points per segment; the last segment ends back at the first anchor.
            for (int k = 1; k < n; k += 3)
                path.cubicTo (pointAt (k), pointAt (k + 1), pointAt ((k + 2) % n));
        }
        else
        {
            for (int i = 1; i < n; ++i)
                path.lineTo (points[i]);
        }

        path.closeSubPath();
    }

    void readSliceMask (const juce::XmlElement& layer, ArenaSliceRecord& record)
    {
        // Each findFirstChild passes null through, so a missing level anywhere leaves the record
        // untouched.
        auto* shapeObject = findFirstChild (findFirstChild (&layer, "SliceMask"), "ShapeObject");

        if (shapeObject == nullptr)
            return;

        bool bezier = false;

        // Only the first ParamChoice is examined; any mode other than PM_BEZIER is read as
        // straight lines.
        if (auto* choice = findFirstChild (findFirstChild (shapeObject, "Params"), "ParamChoice"))
            if (choice->getStringAttribute ("name") == "Point Mode")
                bezier = choice->getStringAttribute ("value") == "PM_BEZIER";

        auto* points = findFirstChild (findFirstChild (findFirstChild (shapeObject, "Shape"), "Contour"), "points");

        if (points != nullptr)
            addMaskContour (record.inputShape, readPoints (*points, "v"), bezier);
    }

    // The contour's points, or nothing when the contour element is missing or empty.
    const juce::XmlElement* findContourPoints (const juce::XmlElement& layer, const char* contourTag)
    {
        auto* contour = findFirstChild (&layer, contourTag);

        // A contour element that exists but has no element children counts as absent.
        if (findFirstChildElement (contour) == nullptr)
            return nullptr;

        return findFirstChild (contour, "points");
    }

    ArenaSliceRecord readLayer (const juce::XmlElement& layer)
    {
        ArenaSliceRecord record;
        // A missing uniqueId reads as 0.
        record.uniqueId = readSignedDecimal (layer.getStringAttribute ("uniqueId", "0"));

        for (auto* params : layer.getChildIterator())
        {
            if (params->isTextElement() || ! hasTag (*params, "Params"))
                continue;

            auto group = params->getStringAttribute ("name");

            if (group == "Common")
                readCommonParams (*params, record);
            else if (group == "Output")
                readOutputParams (*params, record);
            else if (group == "Input" && hasTag (layer, "DmxSlice"))
                readInputParams (*params, record);
        }

        // OutputRect fills outputShape, which an OutputContour below replaces whole; InputRect has
        // its own path, inputRect.
        readRect (findFirstChild (&layer, "InputRect"), record.inputRect, record.inputOrientation);
        readRect (findFirstChild (&layer, "OutputRect"), record.outputShape, record.outputOrientation);
        readSliceMask (layer, record);

        if (auto* points = findContourPoints (layer, "InputContour"))
            addClosedPolygon (record.inputShape, readPoints (*points));

        if (auto* points = findContourPoints (layer, "OutputContour"))
            record.outputShape = makeClosedPolygon (readPoints (*points));

        // Checked last, after every source has added its sub-paths, so the limits apply to each
        // finished outline.
        refuseIfTooComplex (record.inputRect);
        refuseIfTooComplex (record.inputShape);
        refuseIfTooComplex (record.outputShape);

        return record;
    }

    ArenaScreen readScreen (const juce::XmlElement& element)
    {
        ArenaScreen screen;
        screen.name = element.getStringAttribute ("name");
        screen.uniqueId = readSignedDecimal (element.getStringAttribute ("uniqueId"));

        if (auto* params = findFirstChild (&element, "Params"))
            for (auto* param : params->getChildIterator())
                if (! param->isTextElement() && hasTag (*param, "Param") && param->getStringAttribute ("name") == "Hidden")
                    screen.visible = readInt (*param, "value", 0) == 0;

        // The slices are kept last layer first. The layers are a singly
        // linked list, so they are gathered first and then read backwards:
        // adding each slice at the front would move all the others along.
        if (auto* layers = findFirstChild (&element, "layers"))
        {
            std::vector<const juce::XmlElement*> sliceLayers;

            for (auto* layer : layers->getChildIterator())
                if (! layer->isTextElement() && (hasTag (*layer, "Slice") || hasTag (*layer, "Polygon") || hasTag (*layer, "DmxSlice")))
                    sliceLayers.push_back (layer);

            screen.slices.ensureStorageAllocated ((int) sliceLayers.size());

            for (auto layer = sliceLayers.rbegin(); layer != sliceLayers.rend(); ++layer)
                screen.slices.add (readLayer (**layer));
        }

        // The size comes from OutputDevice's first element child, whatever its tag; negative
        // values become 0.
        if (auto* device = findFirstChildElement (findFirstChild (&element, "OutputDevice")))
        {
            screen.width = juce::jmax (0, readInt (*device, "width", 0));
            screen.height = juce::jmax (0, readInt (*device, "height", 0));
        }

        return screen;
    }

    int readCompositionSide (const juce::XmlElement& element, const char* attribute, int defaultValue)
    {
        auto value = readInt (element, attribute, defaultValue);
        // e.g. a width of 0 or 70000 gives the default 1920.
        return (value > 0 && value <= maxCompositionSide) ? value : defaultValue;
    }

    CompositionSize readCompositionSizeOf (const juce::XmlElement& root)
    {
        CompositionSize size;
        auto* setup = findFirstChild (&root, "ScreenSetup");

        // A ScreenSetup child is preferred; the root itself is used only when it has no such child
        // and is itself tagged ScreenSetup. Without CurrentCompositionTextureSize the size keeps
        // CompositionSize's defaults.
        if (setup == nullptr && hasTag (root, "ScreenSetup"))
            setup = &root;

        if (auto* texture = findFirstChild (setup, "CurrentCompositionTextureSize"))
        {
            size.width = readCompositionSide (*texture, "width", 1920);
            size.height = readCompositionSide (*texture, "height", 1080);
        }

        return size;
    }

    juce::Array<ArenaScreen> readScreensOf (const juce::XmlElement& root)
    {
        juce::Array<ArenaScreen> screens;
        // Here the root is preferred when it is tagged ScreenSetup; with neither, setup is null
        // and there are no screens.
        auto* setup = hasTag (root, "ScreenSetup") ? &root : findFirstChild (&root, "ScreenSetup");

        if (auto* screensElement = findFirstChild (setup, "screens"))
            for (auto* element : screensElement->getChildIterator())
                if (! element->isTextElement() && (hasTag (*element, "Screen") || hasTag (*element, "DmxScreen")))
                    screens.add (readScreen (*element));

        return screens;
    }
}

namespace xmlElementReference
{
    ArenaSetup readArenaSetup (const juce::File& setupFile)
    {
        auto root = parseArenaXml (setupFile);

        // A file the bounded reader refuses gives a default ArenaSetup, without the wasRead mark
        // set below.
        if (root == nullptr)
            return {};

        ArenaSetup setup;
        setup.wasRead = true;
        setup.size = readCompositionSizeOf (*root);
        setup.screens = readScreensOf (*root);
        return setup;
    }

    juce::String readPresetName (const juce::File& advancedOutputFile)
    {
        auto root = parseArenaXml (advancedOutputFile);
        // Empty when the file cannot be read or has no presetFile attribute.
        return root != nullptr ? root->getStringAttribute ("presetFile") : juce::String();
    }
}
