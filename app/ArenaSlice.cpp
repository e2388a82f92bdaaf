#include "app/ArenaSlice.h"

#include "ui/stage/NumberText.h"

ArenaSlice::ArenaSlice (const ArenaSliceRecord& record)
{
    name = record.name;
    uid = record.uniqueId;
    flip = record.flip;
    inputPath = record.getInputOutline();
    outputPath = record.outputShape;

    // The rotation always turns about the input rectangle's centre, also for
    // slices whose own shape differs from that rectangle.
    auto angle = record.inputOrientation;
    auto pivot = record.getInputCentre();

    shape = inputPath;
    shape.applyTransform (juce::AffineTransform::rotation (-angle, pivot.x, pivot.y));
    auto origin = shape.getBounds().getTopLeft();
    shape.applyTransform (juce::AffineTransform::translation (-origin));

    transform.transform = juce::AffineTransform::translation (origin).rotated (angle, pivot.x, pivot.y);
    transform.rotation = angle;
    arenaTransform = transform;
}

ArenaSlice::~ArenaSlice() = default;

juce::ValueTree ArenaSlice::toValueTree() const
{
    auto tree = KorvantisSlice::toValueTree();
    tree.setProperty ("flip", flip, nullptr);

    juce::ValueTree input ("inputPath");
    input.setProperty ("path", pathToText (inputPath), nullptr);
    input.appendChild (Transform::toValueTree (arenaTransform), nullptr);
    tree.appendChild (input, nullptr);

    juce::ValueTree output ("outputPath");
    output.setProperty ("path", pathToText (outputPath), nullptr);
    tree.appendChild (output, nullptr);
    return tree;
}

std::unique_ptr<ArenaSlice> ArenaSlice::fromValueTree (const juce::ValueTree& tree)
{
    if (! (tree.hasType ("slice") || tree.hasType ("inputSlice")))
        return {};

    auto slice = std::make_unique<ArenaSlice>();
    slice->name = tree.getProperty ("name").toString();
    slice->uid = (juce::int64) tree.getProperty ("uid");
    slice->flip = (int) tree.getProperty ("flip", 0);
    slice->readShapeFrom (tree);

    auto input = tree.getChildWithName ("inputPath");
    slice->inputPath = pathFromText (input.getProperty ("path").toString());
    slice->arenaTransform = Transform::fromValueTree (input.getChildWithName ("transform"));

    auto output = tree.getChildWithName ("outputPath");
    slice->outputPath = pathFromText (output.getProperty ("path").toString());
    return slice;
}

//==============================================================================
namespace
{
    bool samePlacement (const Transform& a, const Transform& b)
    {
        return a.transform == b.transform && juce::exactlyEqual (a.rotation, b.rotation);
    }
}

ArenaSlice::StoredValues ArenaSlice::currentValues() const
{
    return { {}, name, uid, flip, shape, inputPath, outputPath, transform, arenaTransform };
}

bool ArenaSlice::isStoredIn (const juce::ValueTree& tree) const
{
    return stored != nullptr
        && tree.isValid() && stored->tree == tree
        && stored->name == name && stored->uid == uid && stored->flip == flip
        && stored->shape == shape && stored->inputPath == inputPath && stored->outputPath == outputPath
        && samePlacement (stored->transform, transform) && samePlacement (stored->arenaTransform, arenaTransform);
}

void ArenaSlice::rememberStoredIn (const juce::ValueTree& tree)
{
    auto values = currentValues();
    values.tree = tree;
    stored = std::make_shared<const StoredValues> (std::move (values));
}
