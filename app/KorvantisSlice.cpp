#include "app/KorvantisSlice.h"

#include "app/ItemId.h"
#include "ui/stage/NumberText.h"

KorvantisSlice::KorvantisSlice()
    : uid (newItemId())
{
}

KorvantisSlice::~KorvantisSlice() = default;

juce::ValueTree KorvantisSlice::toValueTree() const
{
    juce::ValueTree shapeTree ("shape");
    shapeTree.setProperty ("path", pathToText (shape), nullptr);
    shapeTree.appendChild (Transform::toValueTree (transform), nullptr);

    juce::ValueTree tree ("slice");
    tree.setProperty ("name", name, nullptr);
    tree.setProperty ("uid", uid, nullptr);
    tree.appendChild (shapeTree, nullptr);
    return tree;
}

void KorvantisSlice::readShapeFrom (const juce::ValueTree& sliceTree)
{
    auto shapeTree = sliceTree.getChildWithName ("shape");
    transform = Transform::fromValueTree (shapeTree.getChildWithName ("transform"));
    shape = pathFromText (shapeTree.getProperty ("path").toString());
}

void KorvantisSlice::setShape (juce::Path newShape)
{
    auto rotation = transform.rotation;
    auto centre = shape.getBounds().transformedBy (transform.transform).getCentre();
    auto unrotated = transform.transform.rotated (-rotation, centre.x, centre.y);

    shape = std::move (newShape);

    auto newBounds = shape.getBounds().transformedBy (unrotated);
    juce::AffineTransform recentred (unrotated.mat00, unrotated.mat01, centre.x - newBounds.getWidth() / 2.0f,
                                     unrotated.mat10, unrotated.mat11, centre.y - newBounds.getHeight() / 2.0f);

    transform.transform = recentred.rotated (rotation, centre.x, centre.y);
}
