/*
 * Turns an Arena slice record into an upright shape and a placement, writes the slice to a value
 * tree or to raw bits, and reads it back from a tree. It also tracks whether a given tree still
 * holds the slice. rememberStoredIn records the tree and drops any saved values. The first
 * aboutToChange call afterwards copies the current values. isStoredIn compares against that copy,
 * or treats the slice as unchanged while no copy exists.
 */
#include "app/ArenaSlice.h"

#include "ui/stage/NumberText.h"

namespace
{
    // Names that each of thousands of slices reads and writes, made once
    // instead of being looked up in the framework's pool for every use.
    const juce::Identifier sliceId ("slice"), inputSliceId ("inputSlice"), nameId ("name"), uidId ("uid"),
                           flipId ("flip"), pathId ("path"), inputPathId ("inputPath"), outputPathId ("outputPath"),
                           transformId ("transform");
}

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
    // The pivot is taken from the input rectangle, while the shape below is rotated from the
    // outline.
    auto pivot = record.getInputCentre();

    // The shape is rotated upright and then moved so its bounds start at (0, 0). For example, an
    // outline with angle 0 and bounds from (100, 50) gives a shape at (0, 0) and an origin of
    // (100, 50).
    shape = inputPath;
    shape.applyTransform (juce::AffineTransform::rotation (-angle, pivot.x, pivot.y));
    auto origin = shape.getBounds().getTopLeft();
    shape.applyTransform (juce::AffineTransform::translation (-origin));

    // Shifting by origin and then rotating by angle about the same pivot undoes both steps on the
    // shape. The placed shape therefore lands back on the input outline. With angle 0 this is just
    // translation (100, 50).
    transform.transform = juce::AffineTransform::translation (origin).rotated (angle, pivot.x, pivot.y);
    transform.rotation = angle;
    // A separate copy of the placement read from Arena, so that later edits to transform leave it
    // as it was.
    arenaTransform = transform;
}

ArenaSlice::~ArenaSlice() = default;

juce::ValueTree ArenaSlice::toValueTree() const
{
    auto tree = KorvantisSlice::toValueTree();
    tree.setProperty (flipId, flip, nullptr);

    juce::ValueTree input (inputPathId);
    input.setProperty (pathId, pathToText (inputPath), nullptr);
    // The Arena placement is stored as a child of the input element, not beside the slice's own
    // transform.
    input.appendChild (Transform::toValueTree (arenaTransform), nullptr);
    tree.appendChild (input, nullptr);

    juce::ValueTree output (outputPathId);
    output.setProperty (pathId, pathToText (outputPath), nullptr);
    tree.appendChild (output, nullptr);
    return tree;
}

void ArenaSlice::writeValueBits (juce::OutputStream& out) const
{
    writeSliceBits (out);
    out.writeInt (flip);
    inputPath.writePathToStream (out);

    auto& m = arenaTransform.transform;

    // Six matrix entries and then the rotation, always in this order, each written as the raw bits
    // of a float.
    for (auto value : { m.mat00, m.mat01, m.mat02, m.mat10, m.mat11, m.mat12, arenaTransform.rotation })
        out.writeFloat (value);

    outputPath.writePathToStream (out);
}

std::unique_ptr<ArenaSlice> ArenaSlice::fromValueTree (const juce::ValueTree& tree)
{
    // Any other tree type yields an empty pointer rather than a partly filled slice.
    if (! (tree.hasType (sliceId) || tree.hasType (inputSliceId)))
        return {};

    auto slice = std::make_unique<ArenaSlice>();
    slice->name = tree.getProperty (nameId).toString();
    slice->uid = (juce::int64) tree.getProperty (uidId);
    // A tree without a flip property reads as 0.
    slice->flip = (int) tree.getProperty (flipId, 0);
    slice->readShapeFrom (tree);

    auto input = tree.getChildWithName (inputPathId);
    slice->inputPath = pathFromText (input.getProperty (pathId).toString());
    slice->arenaTransform = Transform::fromValueTree (input.getChildWithName (transformId));

    auto output = tree.getChildWithName (outputPathId);
    slice->outputPath = pathFromText (output.getProperty (pathId).toString());
    return slice;
}

//==============================================================================
namespace
{
    bool samePlacement (const Transform& a, const Transform& b)
    {
        // An exact match with no tolerance, so any float that differs at all counts as a change.
        return a.transform == b.transform && juce::exactlyEqual (a.rotation, b.rotation);
    }
}

ArenaSlice::StoredValues ArenaSlice::currentValues() const
{
    return { name, uid, flip, shape, inputPath, outputPath, transform, arenaTransform };
}

bool ArenaSlice::isStoredIn (const juce::ValueTree& tree) const
{
    // Any tree other than the remembered one, including an invalid one, never counts as holding
    // the slice.
    if (! tree.isValid() || storedTree != tree)
        return false;

    // No copy means aboutToChange has not run since the tree was remembered, so the values the
    // tree holds are still the slice's own.
    if (storedValues == nullptr)
        return true;

    auto& stored = *storedValues;
    return stored.name == name && stored.uid == uid && stored.flip == flip
        && stored.shape == shape && stored.inputPath == inputPath && stored.outputPath == outputPath
        && samePlacement (stored.transform, transform) && samePlacement (stored.arenaTransform, arenaTransform);
}

juce::ValueTree ArenaSlice::getStoredTree() const
{
    return storedTree;
}

void ArenaSlice::aboutToChange()
{
    // Only the first call after rememberStoredIn copies anything. Later calls keep that copy,
    // which still matches the tree's content.
    if (storedTree.isValid() && storedValues == nullptr)
        storedValues = std::make_shared<const StoredValues> (currentValues());
}

bool ArenaSlice::hasSameValuesAs (const ArenaSlice& other) const
{
    // Adds the fields only this class has to the base class comparison.
    return KorvantisSlice::hasSameValuesAs (other) && flip == other.flip
        && inputPath == other.inputPath && outputPath == other.outputPath
        && samePlacement (arenaTransform, other.arenaTransform);
}

void ArenaSlice::rememberStoredIn (const juce::ValueTree& tree)
{
    storedTree = tree;
    // The tree now holds the current values, so an older copy would only make isStoredIn compare
    // against stale data.
    storedValues.reset();
}
