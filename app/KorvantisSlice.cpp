#include "app/KorvantisSlice.h"

#include "app/ItemId.h"
#include "ui/stage/NumberText.h"

namespace
{
    // Names that each of thousands of slices reads and writes, made once
    // instead of being looked up in the framework's pool for every use.
    const juce::Identifier sliceId ("slice"), nameId ("name"), uidId ("uid"), shapeId ("shape"),
                           pathId ("path"), transformId ("transform");
}

KorvantisSlice::KorvantisSlice()
    : uid (newItemId())
{
}

KorvantisSlice::~KorvantisSlice() = default;

juce::ValueTree KorvantisSlice::toValueTree() const
{
    juce::ValueTree shapeTree (shapeId);
    shapeTree.setProperty (pathId, pathToText (shape), nullptr);
    shapeTree.appendChild (Transform::toValueTree (transform), nullptr);

    juce::ValueTree tree (sliceId);
    tree.setProperty (nameId, name, nullptr);
    tree.setProperty (uidId, uid, nullptr);
    tree.appendChild (shapeTree, nullptr);
    return tree;
}

bool KorvantisSlice::hasSameValuesAs (const KorvantisSlice& other) const
{
    return uid == other.uid && name == other.name && shape == other.shape && transform.isExactly (other.transform);
}

void KorvantisSlice::writeSliceBits (juce::OutputStream& out) const
{
    out.writeString (name);
    out.writeInt64 (uid);
    shape.writePathToStream (out);

    auto& m = transform.transform;

    for (auto value : { m.mat00, m.mat01, m.mat02, m.mat10, m.mat11, m.mat12, transform.rotation })
        out.writeFloat (value);
}

void KorvantisSlice::readShapeFrom (const juce::ValueTree& sliceTree)
{
    auto shapeTree = sliceTree.getChildWithName (shapeId);
    transform = Transform::fromValueTree (shapeTree.getChildWithName (transformId));
    shape = pathFromText (shapeTree.getProperty (pathId).toString());
}

void KorvantisSlice::setShape (juce::Path newShape)
{
    // The same outline leaves the placement as it is: worked out again it
    // would move in its last bits, and a focal read back with its input
    // slice would stand elsewhere than it was written.
    if (newShape == shape)
        return;

    aboutToChange();
    auto rotation = transform.rotation;
    auto centre = shape.getBounds().transformedBy (transform.transform).getCentre();
    auto unrotated = transform.transform.rotated (-rotation, centre.x, centre.y);

    shape = std::move (newShape);

    auto newBounds = shape.getBounds().transformedBy (unrotated);
    juce::AffineTransform recentred (unrotated.mat00, unrotated.mat01, centre.x - newBounds.getWidth() / 2.0f,
                                     unrotated.mat10, unrotated.mat11, centre.y - newBounds.getHeight() / 2.0f);

    transform.transform = recentred.rotated (rotation, centre.x, centre.y);
}
