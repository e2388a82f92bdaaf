#include "resolume/ArenaSetupReader.h"

#include "platform/BoundedXmlReader.h"
#include "platform/SystemFolders.h"
#include "resolume/PathGeometry.h"

#include <cmath>
#include <limits>
#include <vector>

namespace
{
    using XmlElementView = platform::FlatXmlDocument::Element;
    using XmlAttributeView = platform::FlatXmlDocument::Attribute;

    constexpr int maxCompositionSide = 65536;

    // Compositions are at most 65536 pixels wide, and slices sit on or near
    // them. A coordinate far beyond that is not a real slice's, and could make
    // its curves flatten into millions of points.
    constexpr float maxCoordinate = 1000000.0f;

    // Arena's files come through the program's bounded reader: a file that is
    // too large, nested too deeply, damaged or not a regular file gives no
    // document, and so no setup. The reader only looks at the elements, so it
    // takes them as a flat document: a large show's setup reads several times
    // faster than as a tree of XmlElements.
    std::unique_ptr<platform::FlatXmlDocument> parseArenaXml (const juce::File& file)
    {
        return platform::BoundedXmlReader::readFlat (file);
    }

    //==============================================================================
    // Optional white space and sign, then digits up to the first other
    // character; no digits give 0. Values beyond the 64-bit range saturate
    // instead of wrapping into unrelated ids.
    template <typename CharPointer>
    juce::int64 readSignedDecimal (CharPointer p)
    {
        p = p.findEndOfWhitespace();
        bool negative = false;

        if (*p == '-' || *p == '+')
        {
            negative = (*p == '-');
            ++p;
        }

        const std::uint64_t limit = negative ? (std::uint64_t) std::numeric_limits<juce::int64>::max() + 1u
                                             : (std::uint64_t) std::numeric_limits<juce::int64>::max();
        std::uint64_t value = 0;

        for (auto c = *p; c >= '0' && c <= '9'; c = *++p)
        {
            auto digit = (std::uint64_t) (c - '0');

            if (value > (limit - digit) / 10u)
            {
                value = limit;
                break;
            }

            value = value * 10u + digit;
        }

        if (! negative)
            return (juce::int64) value;

        return value == limit ? std::numeric_limits<juce::int64>::min() : -(juce::int64) value;
    }

    juce::int64 readSignedDecimal (const XmlAttributeView& attribute)
    {
        return attribute.readCharacters ([] (auto characters) { return readSignedDecimal (characters); });
    }

    // The attribute read as a signed decimal; defaultValue when it is missing.
    juce::int64 readSignedDecimal (const XmlElementView& element, const char* attribute, juce::int64 defaultValue)
    {
        auto value = element.findAttribute (attribute);
        return value ? readSignedDecimal (value) : defaultValue;
    }

    int readInt (const XmlElementView& element, const char* attribute, int defaultValue)
    {
        auto value = readSignedDecimal (element, attribute, defaultValue);
        return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                                   (juce::int64) std::numeric_limits<int>::max(), value);
    }

    // A number that does not fit a float (or is not a number at all) reads as
    // 0, so no infinity or NaN reaches the outlines.
    float readFloat (double number)
    {
        auto value = (float) number;
        return std::isfinite (value) ? value : 0.0f;
    }

    // A coordinate also reads as 0 when it lies far outside any composition.
    float readCoordinate (double number)
    {
        auto value = readFloat (number);
        return std::abs (value) <= maxCoordinate ? value : 0.0f;
    }

    // A missing number reads as 0 (its default, "0" or "0.0", reads so).
    double readNumber (const XmlElementView& element, const char* attribute)
    {
        auto value = element.findAttribute (attribute);
        return value ? value.getDoubleValue() : 0.0;
    }

    bool attributeEquals (const XmlElementView& element, const char* attribute, std::string_view text)
    {
        auto value = element.findAttribute (attribute);
        return value ? value.valueEquals (text) : text.empty();
    }

    juce::Point<float> readPoint (const XmlElementView& element)
    {
        return { readCoordinate (readNumber (element, "x")),
                 readCoordinate (readNumber (element, "y")) };
    }

    //==============================================================================
    // Arena's tags match in any letter case. Tags are ASCII names: the bounded
    // reader refuses any other.
    bool hasTag (const XmlElementView& element, std::string_view tag)
    {
        auto name = element.getTagName();

        if (name.size() != tag.size())
            return false;

        for (size_t i = 0; i < name.size(); ++i)
        {
            auto a = name[i], b = tag[i];

            if (a != b && ((a | 0x20) != (b | 0x20) || (a | 0x20) < 'a' || (a | 0x20) > 'z'))
                return false;
        }

        return true;
    }

    XmlElementView findFirstChild (const XmlElementView& parent, std::string_view tag)
    {
        for (auto child : parent.getChildElements())
            if (hasTag (child, tag))
                return child;

        return {};
    }

    juce::Array<juce::Point<float>> readPoints (const XmlElementView& parent, const char* onlyTag = nullptr)
    {
        juce::Array<juce::Point<float>> points;

        for (auto child : parent.getChildElements())
            if (onlyTag == nullptr || hasTag (child, onlyTag))
                points.add (readPoint (child));

        return points;
    }

    void addClosedPolygon (juce::Path& path, const juce::Array<juce::Point<float>>& points)
    {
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
    void readCommonParams (const XmlElementView& params, ArenaSliceRecord& record)
    {
        for (auto param : params.getChildElements())
        {
            if (! hasTag (param, "Param"))
                continue;

            if (attributeEquals (param, "name", "Name"))
                record.name = param.getStringAttribute ("value", "Slice");
            else if (attributeEquals (param, "name", "Enabled"))
                record.enabled = readSignedDecimal (param, "value", 1) != 0;
        }
    }

    void readOutputParams (const XmlElementView& params, ArenaSliceRecord& record)
    {
        for (auto param : params.getChildElements())
            if (hasTag (param, "Param") && attributeEquals (param, "name", "Flip"))
                record.flip = readInt (param, "value", 0);
    }

    void readInputParams (const XmlElementView& params, ArenaSliceRecord& record)
    {
        for (auto param : params.getChildElements())
            if (attributeEquals (param, "name", "Fixture"))
                record.fixture = param.getStringAttribute ("value");
    }

    void readRect (const XmlElementView& rect, juce::Path& shape, float& orientation)
    {
        if (! rect)
            return;

        orientation = readFloat (readNumber (rect, "orientation"));
        shape = makeClosedPolygon (readPoints (rect));
    }

    void addMaskContour (juce::Path& path, const juce::Array<juce::Point<float>>& points, bool bezier)
    {
        auto n = points.size();
        auto pointAt = [&] (int index) { return index < n ? points[index] : juce::Point<float>(); };

        path.startNewSubPath (pointAt (0));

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

    void readSliceMask (const XmlElementView& layer, ArenaSliceRecord& record)
    {
        auto shapeObject = findFirstChild (findFirstChild (layer, "SliceMask"), "ShapeObject");

        if (! shapeObject)
            return;

        bool bezier = false;

        if (auto choice = findFirstChild (findFirstChild (shapeObject, "Params"), "ParamChoice"))
            if (attributeEquals (choice, "name", "Point Mode"))
                bezier = attributeEquals (choice, "value", "PM_BEZIER");

        if (auto points = findFirstChild (findFirstChild (findFirstChild (shapeObject, "Shape"), "Contour"), "points"))
            addMaskContour (record.inputShape, readPoints (points, "v"), bezier);
    }

    // The contour's points, or none when the contour element is missing or empty.
    XmlElementView findContourPoints (const XmlElementView& layer, const char* contourTag)
    {
        auto contour = findFirstChild (layer, contourTag);

        if (! contour.getFirstChildElement())
            return {};

        return findFirstChild (contour, "points");
    }

    ArenaSliceRecord readLayer (const XmlElementView& layer)
    {
        ArenaSliceRecord record;
        record.uniqueId = readSignedDecimal (layer, "uniqueId", 0);

        for (auto params : layer.getChildElements())
        {
            if (! hasTag (params, "Params"))
                continue;

            if (attributeEquals (params, "name", "Common"))
                readCommonParams (params, record);
            else if (attributeEquals (params, "name", "Output"))
                readOutputParams (params, record);
            else if (attributeEquals (params, "name", "Input") && hasTag (layer, "DmxSlice"))
                readInputParams (params, record);
        }

        readRect (findFirstChild (layer, "InputRect"), record.inputRect, record.inputOrientation);
        readRect (findFirstChild (layer, "OutputRect"), record.outputShape, record.outputOrientation);
        readSliceMask (layer, record);

        if (auto points = findContourPoints (layer, "InputContour"))
            addClosedPolygon (record.inputShape, readPoints (points));

        if (auto points = findContourPoints (layer, "OutputContour"))
            record.outputShape = makeClosedPolygon (readPoints (points));

        refuseIfTooComplex (record.inputRect);
        refuseIfTooComplex (record.inputShape);
        refuseIfTooComplex (record.outputShape);

        return record;
    }

    ArenaScreen readScreen (const XmlElementView& element)
    {
        ArenaScreen screen;
        screen.name = element.getStringAttribute ("name");
        screen.uniqueId = readSignedDecimal (element, "uniqueId", 0);

        if (auto params = findFirstChild (element, "Params"))
            for (auto param : params.getChildElements())
                if (hasTag (param, "Param") && attributeEquals (param, "name", "Hidden"))
                    screen.visible = readInt (param, "value", 0) == 0;

        // The slices are kept last layer first. The layers are gathered first
        // and then read backwards: adding each slice at the front would move
        // all the others along.
        if (auto layers = findFirstChild (element, "layers"))
        {
            std::vector<XmlElementView> sliceLayers;

            for (auto layer : layers.getChildElements())
                if (hasTag (layer, "Slice") || hasTag (layer, "Polygon") || hasTag (layer, "DmxSlice"))
                    sliceLayers.push_back (layer);

            screen.slices.ensureStorageAllocated ((int) sliceLayers.size());

            for (auto layer = sliceLayers.rbegin(); layer != sliceLayers.rend(); ++layer)
                screen.slices.add (readLayer (*layer));
        }

        if (auto device = findFirstChild (element, "OutputDevice").getFirstChildElement())
        {
            screen.width = juce::jmax (0, readInt (device, "width", 0));
            screen.height = juce::jmax (0, readInt (device, "height", 0));
        }

        return screen;
    }

    int readCompositionSide (const XmlElementView& element, const char* attribute, int defaultValue)
    {
        auto value = readInt (element, attribute, defaultValue);
        return (value > 0 && value <= maxCompositionSide) ? value : defaultValue;
    }

    CompositionSize readCompositionSizeOf (const XmlElementView& root)
    {
        CompositionSize size;
        auto setup = findFirstChild (root, "ScreenSetup");

        if (! setup && hasTag (root, "ScreenSetup"))
            setup = root;

        if (auto texture = findFirstChild (setup, "CurrentCompositionTextureSize"))
        {
            size.width = readCompositionSide (texture, "width", 1920);
            size.height = readCompositionSide (texture, "height", 1080);
        }

        return size;
    }

    juce::Array<ArenaScreen> readScreensOf (const XmlElementView& root)
    {
        juce::Array<ArenaScreen> screens;
        auto setup = hasTag (root, "ScreenSetup") ? root : findFirstChild (root, "ScreenSetup");

        if (auto screensElement = findFirstChild (setup, "screens"))
            for (auto element : screensElement.getChildElements())
                if (hasTag (element, "Screen") || hasTag (element, "DmxScreen"))
                    screens.add (readScreen (element));

        return screens;
    }
}

//==============================================================================
juce::File findArenaFolder()
{
    auto documents = platform::getUserDocumentsFolder();

    if (documents.getFullPathName().isEmpty())
        return {};

    return documents.getChildFile ("Resolume Arena");
}

namespace
{
    juce::File advancedOutputIn (const juce::File& arenaFolder)
    {
        return arenaFolder.getChildFile ("Preferences/AdvancedOutput.xml");
    }

    // The setup file that Arena's parsed "AdvancedOutput.xml" names: the
    // file itself, or the preset it names. Empty when the name is refused.
    juce::File setupFileNamedBy (const XmlElementView& advancedOutputRoot, const juce::File& arenaFolder)
    {
        auto presetName = advancedOutputRoot.getStringAttribute ("presetFile");

        if (presetName.isEmpty())
            return advancedOutputIn (arenaFolder);

        // The preset name comes from outside the program: it may only name a file
        // directly inside the presets folder, never a path that climbs out of it.
        auto presetsFolder = arenaFolder.getChildFile ("Presets/Advanced Output");

        if (presetName.containsAnyOf ("/\\"))
            return {};

        auto preset = presetsFolder.getChildFile (presetName + ".xml");

        if (preset.getParentDirectory() != presetsFolder)
            return {};

        return preset;
    }

    ArenaSetup readSetupOf (const XmlElementView& root)
    {
        ArenaSetup setup;
        setup.wasRead = true;
        setup.size = readCompositionSizeOf (root);
        setup.screens = readScreensOf (root);
        return setup;
    }
}

juce::File findScreenSetupFile (const juce::File& arenaFolder)
{
    if (arenaFolder.getFullPathName().isEmpty())
        return {};

    auto document = parseArenaXml (advancedOutputIn (arenaFolder));
    return document != nullptr ? setupFileNamedBy (document->getDocumentElement(), arenaFolder) : juce::File();
}

SetupInUse readSetupInUse (const juce::File& arenaFolder)
{
    return readSetupInUse (readSetupBytes (arenaFolder), [] {});
}

SetupBytes readSetupBytes (const juce::File& arenaFolder)
{
    if (arenaFolder.getFullPathName().isEmpty())
        return {};

    juce::MemoryBlock content;
    juce::String problem;

    if (! platform::BoundedXmlReader::readRegularFile (advancedOutputIn (arenaFolder), platform::BoundedXmlReader::maxFileBytes, content, problem))
        return { arenaFolder, std::nullopt };

    return { arenaFolder, std::move (content) };
}

SetupInUse readSetupInUse (SetupBytes bytes, const std::function<void()>& waitUntilFilesMayBeOpened)
{
    if (! bytes.advancedOutput.has_value())
        return {};

    auto document = platform::BoundedXmlReader::parseFlatFile (std::move (*bytes.advancedOutput));

    if (document == nullptr)
        return {};

    const auto advancedOutput = advancedOutputIn (bytes.arenaFolder);
    SetupInUse inUse;
    inUse.file = setupFileNamedBy (document->getDocumentElement(), bytes.arenaFolder);

    if (inUse.file == advancedOutput)
    {
        inUse.setup = readSetupOf (document->getDocumentElement());
    }
    else if (inUse.file != juce::File())
    {
        waitUntilFilesMayBeOpened();
        inUse.setup = readArenaSetup (inUse.file);
    }

    return inUse;
}

CompositionSize readCompositionSize (const juce::File& setupFile)
{
    auto document = parseArenaXml (setupFile);
    return document != nullptr ? readCompositionSizeOf (document->getDocumentElement()) : CompositionSize();
}

juce::Array<ArenaScreen> readArenaScreens (const juce::File& setupFile)
{
    auto document = parseArenaXml (setupFile);
    return document != nullptr ? readScreensOf (document->getDocumentElement()) : juce::Array<ArenaScreen>();
}

ArenaSetup readArenaSetup (const juce::File& setupFile)
{
    auto document = parseArenaXml (setupFile);
    return document != nullptr ? readSetupOf (document->getDocumentElement()) : ArenaSetup();
}

juce::Point<float> readArenaPoint (const juce::XmlElement& element)
{
    auto read = [&element] (const char* attribute)
    {
        return readCoordinate (platform::FlatXmlDocument::readDouble (element.getStringAttribute (attribute, "0.0").getCharPointer()));
    };

    return { read ("x"), read ("y") };
}
