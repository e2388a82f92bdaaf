/*
 * Builds, copies, saves and compares the focals of a Look. A focal is either fitted from a content
 * size over a stage area or read back from a value tree. It is written out as a tree with a
 * "focal" child or as a raw bit stream, and two focals compare equal by the values those write.
 * Twins are linked by pointer and id: setTwin hands the twin options to the partner, the
 * destructor clears the partner's back pointer, and setSelected carries selection over to the
 * partner's stage item.
 */
#include "app/FocalSlice.h"
#include "app/ProgramFolder.h"
#include "app/ItemId.h"

namespace
{
    // The rectangle stays in content coordinates, from the origin to (w, h); fromLookSize places
    // it on the stage through the transform rather than by moving its points.
    juce::Path makeContentRectangle (float w, float h)
    {
        juce::Path rectangle;
        rectangle.startNewSubPath (0.0f, 0.0f);
        rectangle.lineTo (w, 0.0f);
        rectangle.lineTo (w, h);
        rectangle.lineTo (0.0f, h);
        rectangle.closeSubPath();
        return rectangle;
    }
}

FocalSlice::FocalSlice() = default;

// The twin link, twin options, stage item, selection and covered ids are not in this list, so the
// copy starts with their defaults.
FocalSlice::FocalSlice (const FocalSlice& other)
    : KorvantisSlice (other),
      excludedIds (other.excludedIds),
      distribution (other.distribution),
      flip (other.flip),
      mirror (other.mirror),
      cover (other.cover),
      extend (other.extend),
      inputSlice (other.inputSlice)
{
    // The base copy brought the original's uid and name; both are replaced so the copy is an item
    // of its own.
    uid = newItemId();
    name = makeCopyName (other.name);
}

FocalSlice::~FocalSlice()
{
    // The partner is cleared only while it still points back here, so a partner already linked
    // elsewhere keeps its new twin.
    if (twinFocal != nullptr && twinFocal->twinFocal == this)
        twinFocal->twinFocal = nullptr;
}

juce::String FocalSlice::makeCopyName (const juce::String& originalName)
{
    return appendCountedWord (originalName, " Copy");
}

std::unique_ptr<FocalSlice> FocalSlice::fromLookSize (int w, int h, juce::Rectangle<float> area, float angle)
{
    // A content without a size has no aspect ratio; take the default one
    // rather than dividing by zero.
    if (w <= 0 || h <= 0)
    {
        w = 1920;
        h = 1080;
    }

    auto focal = std::make_unique<FocalSlice>();
    focal->shape = makeContentRectangle ((float) w, (float) h);

    auto contentAspect = (float) h / (float) w;
    auto areaWidth = area.getWidth(), areaHeight = area.getHeight();
    auto targetWidth = areaWidth, targetHeight = areaWidth * contentAspect;

    // Fit to the area's width unless that leaves part of its height uncovered. For example,
    // 1920x1080 on a 1000x1000 area first gives 1000x562.5; 0.5625 is not above 1, so it switches
    // to 1777.8x1000, overhanging left and right. A zero width also takes this branch.
    if (! (areaWidth > 0.0f && contentAspect > areaHeight / areaWidth))
    {
        targetWidth = areaHeight / contentAspect;
        targetHeight = areaHeight;
    }

    auto sx = targetWidth / (float) w, sy = targetHeight / (float) h;

    // An area without a size gives the content at its own size, so the
    // placement can still be inverted.
    if (! (sx > 0.0f && sy > 0.0f))
        sx = sy = 1.0f;

    auto centre = area.getCentre();
    // The translation puts the scaled content's centre on the area's centre: centre.x - sx * w / 2
    // on x, and the same on y.
    juce::AffineTransform placement (sx, 0.0f, centre.x - sx * (float) w / 2.0f,
                                     0.0f, sy, centre.y - sy * (float) h / 2.0f);

    // The rotation turns about the area's centre after scaling, and the angle is also kept on its
    // own in rotation.
    focal->transform.transform = placement.rotated (angle, centre.x, centre.y);
    focal->transform.rotation = angle;
    return focal;
}

juce::ValueTree FocalSlice::toValueTree() const
{
    juce::ValueTree focalTree ("focal");
    focalTree.setProperty ("distribution", distribution, nullptr);
    focalTree.setProperty ("flip", flip, nullptr);
    focalTree.setProperty ("mirror", mirror, nullptr);
    focalTree.setProperty ("extend", extend, nullptr);
    focalTree.setProperty ("cover", cover, nullptr);
    focalTree.setProperty ("twin", twin, nullptr);

    // fromValueTree falls back to id 0 and orientation 1 when these are absent, which matches an
    // unlinked focal.
    if (twinFocal != nullptr)
    {
        focalTree.setProperty ("twinId", twinId, nullptr);
        focalTree.setProperty ("twinOrientation", twinOrientation, nullptr);
    }

    if (inputSlice != nullptr)
    {
        // A fresh tree: the slice's own tree cannot have two parents.
        juce::ValueTree inputTree ("inputSlice");
        inputTree.copyPropertiesAndChildrenFrom (inputSlice->toValueTree(), nullptr);
        focalTree.appendChild (inputTree, nullptr);
    }

    juce::ValueTree excluded ("excluded");

    for (auto id : excludedIds)
    {
        juce::ValueTree entry ("slice");
        entry.setProperty ("uid", id, nullptr);
        excluded.appendChild (entry, nullptr);
    }

    focalTree.appendChild (excluded, nullptr);

    auto tree = KorvantisSlice::toValueTree();
    tree.appendChild (focalTree, nullptr);
    return tree;
}

void FocalSlice::writeValueBits (juce::OutputStream& out) const
{
    writeSliceBits (out);

    // The writes follow a fixed order: the options, then the flags, then the optional input slice,
    // then the count before the ids.
    for (auto option : { distribution, flip, mirror, extend, cover, twin, twinOrientation })
        out.writeInt (option);

    out.writeBool (twinFocal != nullptr);
    out.writeInt64 (twinId);
    out.writeBool (inputSlice != nullptr);

    if (inputSlice != nullptr)
        inputSlice->writeValueBits (out);

    out.writeInt (excludedIds.size());

    for (auto id : excludedIds)
        out.writeInt64 (id);
}

std::unique_ptr<FocalSlice> FocalSlice::fromValueTree (const juce::ValueTree& tree)
{
    if (! tree.isValid())
        return {};

    auto focal = std::make_unique<FocalSlice>();
    focal->uid = (juce::int64) tree.getProperty ("uid");
    focal->name = tree.getProperty ("name").toString();
    focal->readShapeFrom (tree);

    // Without a "focal" child, every option falls back to its default here and no exclusions are
    // read.
    auto focalTree = tree.getChildWithName ("focal");
    focal->distribution = focalTree.getProperty ("distribution", 0);
    focal->flip = focalTree.getProperty ("flip", 0);
    focal->mirror = focalTree.getProperty ("mirror", 0);
    focal->extend = focalTree.getProperty ("extend", 0);
    focal->cover = focalTree.getProperty ("cover", 0);
    focal->twin = focalTree.getProperty ("twin", 0);
    focal->twinOrientation = focalTree.getProperty ("twinOrientation", 1);
    focal->twinId = (juce::int64) focalTree.getProperty ("twinId", 0);

    auto inputTree = focalTree.getChildWithName ("inputSlice");

    if (inputTree.isValid())
        focal->setInputSlice (inputTree);

    // addIfNotAlreadyThere keeps each id once even when a saved tree lists it twice.
    for (auto entry : focalTree.getChildWithName ("excluded"))
        focal->excludedIds.addIfNotAlreadyThere ((juce::int64) entry.getProperty ("uid"));

    return focal;
}

bool FocalSlice::hasSameValuesAs (const FocalSlice& other) const
{
    // Partners are compared by their uid, not by pointer, and an unlinked focal counts as 0.
    auto partnerId = [] (const FocalSlice& f) { return f.twinFocal != nullptr ? f.twinFocal->uid : (juce::int64) 0; };
    // Equal inputs are either the same pointer (both null, or one shared by a copy) or two present
    // slices with the same values.
    auto sameInput = inputSlice == other.inputSlice
                  || (inputSlice != nullptr && other.inputSlice != nullptr && inputSlice->hasSameValuesAs (*other.inputSlice));

    return KorvantisSlice::hasSameValuesAs (other)
        && distribution == other.distribution && flip == other.flip && mirror == other.mirror
        && cover == other.cover && extend == other.extend && twin == other.twin
        && twinOrientation == other.twinOrientation && twinId == other.twinId
        && partnerId (*this) == partnerId (other)
        && excludedIds == other.excludedIds && sameInput;
}

void FocalSlice::setInputSlice (const juce::ValueTree& sliceTree)
{
    auto slice = ArenaSlice::fromValueTree (sliceTree);

    if (slice == nullptr)
        return;

    // Shared ownership lets copies of this focal hold the one input slice.
    inputSlice = std::shared_ptr<ArenaSlice> (slice.release());
    setShape (inputSlice->getShape());
}

void FocalSlice::setTwin (FocalSlice* partner)
{
    if (partner != nullptr)
    {
        // Only this side is linked here; the partner's own twinFocal is left as it was.
        twinFocal = partner;
        twinId = partner->uid;
        partner->twin = twin;
        partner->twinOrientation = twinOrientation;
        return;
    }

    // The former partner's item is deselected now, because once the link is cleared setSelected
    // here no longer reaches it.
    if (twinFocal != nullptr)
        if (auto* item = twinFocal->getStageItem())
            item->setSelected (false);

    twinFocal = nullptr;
    twinOrientation = 1;
    twinId = 0;
    twin = 0;
}

void FocalSlice::setSelected (bool shouldBeSelected)
{
    // The partner's item calls back here through the canvas; the check that
    // its selection differs ends that round trip.
    if (twinFocal != nullptr)
        if (auto* item = twinFocal->getStageItem())
            if (item->isSelected() != shouldBeSelected)
                item->setSelected (shouldBeSelected);

    selected = shouldBeSelected;
}
