/*
 * Keeps the stage's screens, which it owns along with their slices, and answers questions about
 * them: finding a slice by id, the bounds of what is visible, and the setup file and stage size.
 * It also writes the screens to value trees and reads them back. Finding a slice goes through an
 * id index that is built lazily. adoptScreens and setScreens replace every screen and mark the
 * index as unbuilt, so the next findSlice rebuilds it. Each slice can remember the exact tree it
 * was written to or read from (rememberStoredIn / isStoredIn). storeScreensInto uses this to
 * rewrite only the slices that changed, and the filtered restoreScreens uses it to keep screens
 * whose trees still match.
 */
#include "app/StageController.h"

#include "app/ItemStateController.h"
#include "platform/StoredPaths.h"

#include <cmath>

namespace
{
    // Added on every side of the visible bounds: slices spanning x 100 to 300 give a stage from x
    // 20 to 380.
    constexpr float stageMargin = 80.0f;

    // Names that each of thousands of slices is read by, made once instead
    // of being looked up in the framework's pool for every use.
    const juce::Identifier sliceType ("slice"), inputSliceType ("inputSlice"), nameId ("name"), uidId ("uid");

    // Only these children move the slice counter in readScreen and holdsSlicesOf, so any other
    // child of a screen tree is passed over without shifting which slice is matched.
    bool isSliceTree (const juce::ValueTree& tree)
    {
        return tree.hasType (sliceType) || tree.hasType (inputSliceType);
    }

    // NaN or infinity in any of the four values would spread through getUnion, so such a rectangle
    // is rejected as a whole.
    bool isFinite (juce::Rectangle<float> r)
    {
        return std::isfinite (r.getX()) && std::isfinite (r.getY())
            && std::isfinite (r.getWidth()) && std::isfinite (r.getHeight());
    }
}

StageController::StageController() = default;
StageController::~StageController() = default;

// Notifies on every call, including when the zoom is unchanged.
void StageController::setZoom (float newZoom)
{
    zoom = newZoom;

    if (zoomCallback != nullptr)
        zoomCallback();
}

// Keeps no state of its own; without a callback the request does nothing.
void StageController::requestZoomToFit()
{
    if (zoomToFitCallback != nullptr)
        zoomToFitCallback();
}

void StageController::setTransformerManager (TransformableComponent* manager)
{
    transformerManager = manager;
}

// The returned pointers stay owned by the controller and are deleted when the screens are next
// replaced.
juce::Array<StageScreen*> StageController::getScreens() const
{
    juce::Array<StageScreen*> list;
    list.addArray (screens);
    return list;
}

// Counts the slices of folded screens and hidden slices too.
int StageController::getSliceCount() const
{
    int count = 0;

    for (auto* screen : screens)
        count += screen->slices.size();

    return count;
}

// On a hit, sliceAt confirms that the stored position still holds this id; a stale hit rebuilds
// the index once and retries.
ArenaSlice* StageController::findSlice (juce::int64 id, StageScreen** holder) const
{
    if (! sliceIndexMade)
        indexSlices();

    // A key found in the index is only a hint, because slices may have been reordered since it was
    // built.
    if (auto found = sliceIndex.find (id); found != sliceIndex.end())
    {
        if (auto* slice = sliceAt (id, found->second, holder))
            return slice;

        // Out of date after all: made again once.
        indexSlices();

        // If the retry also fails, null is returned.
        if (auto again = sliceIndex.find (id); again != sliceIndex.end())
            return sliceAt (id, again->second, holder);
    }

    // Most misses are ids of focals or the guide (a selection holds all
    // kinds): the index is not made again for them.
    return nullptr;
}

// OwnedArray's operator[] gives null for an index out of range, so a stale position past the end
// of a shrunken screen returns null instead of reading outside the array.
ArenaSlice* StageController::sliceAt (juce::int64 id, std::pair<int, int> place, StageScreen** holder) const
{
    auto* screen = screens[place.first];

    if (screen == nullptr)
        return nullptr;

    auto* slice = screen->slices[place.second];

    // The id check catches a position that now holds a different slice.
    if (slice == nullptr || slice->getUid() != id)
        return nullptr;

    // The holder is written only when a slice is returned.
    if (holder != nullptr)
        *holder = screen;

    return slice;
}

// emplace leaves an existing key alone: if screen 0 slice 2 and screen 1 slice 0 both have id 7,
// the index keeps (0, 2).
void StageController::indexSlices() const
{
    sliceIndex.clear();

    // The first of two slices with one id wins, as a search in order would.
    for (int i = 0; i < screens.size(); ++i)
        for (int j = 0; j < screens[i]->slices.size(); ++j)
            sliceIndex.emplace (screens[i]->slices[j]->getUid(), std::make_pair (i, j));

    sliceIndexMade = true;
}

// Starts from an empty rectangle, which getUnion ignores. With no visible slices the result is
// therefore (-80, -80, 160, 160). A union of (100, 50, 200, 100) gives (20, -30, 360, 260).
juce::Rectangle<float> StageController::getVisibleSlicesBounds() const
{
    juce::Rectangle<float> bounds;

    for (auto* screen : screens)
    {
        // A folded screen hides all of its slices. Without item states, nothing is skipped.
        if (itemStates != nullptr && itemStates->isFolded (screen->getId()))
            continue;

        for (auto* slice : screen->slices)
        {
            if (itemStates != nullptr && itemStates->isHidden (slice->getUid()))
                continue;

            // The shape's bounds are mapped through the slice's own transform into composition
            // pixels.
            auto sliceBounds = slice->getShape().getBounds().transformedBy (slice->getTransform().transform);

            // A damaged placement must not poison the whole stage's bounds.
            if (isFinite (sliceBounds))
                bounds = bounds.getUnion (sliceBounds);
        }
    }

    return { bounds.getX() - stageMargin, bounds.getY() - stageMargin,
             juce::jmax (0.0f, bounds.getWidth() + 2.0f * stageMargin),
             juce::jmax (0.0f, bounds.getHeight() + 2.0f * stageMargin) };
}

// Checks every slice against the id list; ids with no slice are ignored.
void StageController::resetSliceTransforms (juce::Array<juce::int64> ids)
{
    for (auto* screen : screens)
        for (auto* slice : screen->slices)
            if (ids.contains (slice->getUid()))
                slice->setTransform (slice->getArenaTransform());
}

//==============================================================================
juce::ValueTree StageController::storeSetupFile() const
{
    // Writes nothing when there is no path or the file is missing, so restoreSetupFile never sees
    // a dangling setup.
    if (setupFile.getFullPathName().isEmpty() || ! setupFile.existsAsFile())
        return {};

    // The "assFile" type and the "name", "x" and "y" keys must match what restoreSetupFile reads.
    juce::ValueTree tree ("assFile");
    tree.setProperty ("name", setupFile.getFullPathName(), nullptr);
    tree.setProperty ("x", stageWidth, nullptr);
    tree.setProperty ("y", stageHeight, nullptr);
    return tree;
}

void StageController::restoreSetupFile (const juce::ValueTree& tree)
{
    setupFile = platform::fileFromStoredPath (tree.getProperty ("name").toString());
    // A missing property reads as 0.
    stageWidth = (int) tree.getProperty ("x", 0);
    stageHeight = (int) tree.getProperty ("y", 0);
}

// Unlike appendScreenTrees, this does not link the slices to the trees it makes, so a later
// storeScreensInto still rewrites each of them.
juce::ValueTree StageController::storeScreens() const
{
    juce::ValueTree tree ("arenaScreens");

    for (auto* screen : screens)
        tree.appendChild (screen->toValueTree(), nullptr);

    return tree;
}

// Compares shape only: a root without properties, one "screen" child per screen, each with as many
// children as its screen has slices, and every child of type "slice". An "inputSlice" child fails
// the check and leads to a full rewrite.
bool StageController::holdsTheSameSlices (const juce::ValueTree& tree) const
{
    if (tree.getNumProperties() != 0 || tree.getNumChildren() != screens.size())
        return false;

    for (int i = 0; i < screens.size(); ++i)
    {
        auto screenTree = tree.getChild (i);

        if (! screenTree.hasType ("screen") || screenTree.getNumChildren() != screens[i]->slices.size())
            return false;

        for (auto sliceTree : screenTree)
            if (! sliceTree.hasType (sliceType))
                return false;
    }

    return true;
}

void StageController::storeScreensInto (juce::ValueTree tree, juce::UndoManager* undoManager)
{
    // An invalid tree is left untouched.
    if (! tree.isValid())
        return;

    // The shape differs, so everything is replaced. appendScreenTrees links each slice to its new
    // tree, so the next store can skip it.
    if (! holdsTheSameSlices (tree))
    {
        tree.removeAllProperties (undoManager);
        tree.removeAllChildren (undoManager);
        appendScreenTrees (tree, screens, undoManager);
        return;
    }

    for (int i = 0; i < screens.size(); ++i)
    {
        auto* screen = screens[i];
        auto screenTree = tree.getChild (i);

        auto name = juce::var (screen->getName());
        auto uid = juce::var (screen->getId());

        // A screen whose name and uid are unchanged causes no undoable action.
        if (screenTree.getNumProperties() != 2 || screenTree[nameId] != name || screenTree[uidId] != uid)
        {
            screenTree.removeAllProperties (undoManager);
            screenTree.setProperty (nameId, name, undoManager);
            screenTree.setProperty (uidId, uid, undoManager);
        }

        for (int j = 0; j < screen->slices.size(); ++j)
        {
            auto* slice = screen->slices[j];
            auto sliceTree = screenTree.getChild (j);

            // The slice is already linked to exactly this tree, so its content there is current.
            if (slice->isStoredIn (sliceTree))
                continue;

            // The copy goes through the undo manager; the link that follows lets later stores skip
            // this slice until it changes.
            sliceTree.copyPropertiesAndChildrenFrom (slice->toValueTree(), undoManager);
            slice->rememberStoredIn (sliceTree);
        }
    }
}

void StageController::restoreScreens (const juce::ValueTree& tree)
{
    adoptScreens (readScreens (tree));
}

// previousById maps each current screen's uid to its position, so a screen can be reused.
void StageController::restoreScreens (const juce::ValueTree& tree,
                                      const std::function<bool (const juce::ValueTree&)>& mayHaveChanged)
{
    std::unordered_map<juce::int64, int> previousById;

    for (int i = 0; i < screens.size(); ++i)
        previousById.emplace (screens.getUnchecked (i)->getId(), i);

    juce::OwnedArray<StageScreen> restored;

    for (auto screenTree : tree)
    {
        StageScreen* kept = nullptr;

        // Only a tree the caller reports as unchanged may keep its old screen; every other tree is
        // read fresh.
        if (! mayHaveChanged (screenTree))
        {
            // A screen already taken has been set to null. A second tree with the same uid
            // therefore reads a fresh screen instead of sharing one.
            if (auto found = previousById.find ((juce::int64) screenTree.getProperty (uidId));
                found != previousById.end() && screens[found->second] != nullptr
                 && holdsSlicesOf (screenTree, *screens[found->second]))
            {
                kept = screens[found->second];
                // Passing false detaches the screen without deleting it, so it moves into
                // restored. adoptScreens then deletes the old screens that were not taken.
                screens.set (found->second, nullptr, false);
            }
        }

        restored.add (kept != nullptr ? kept : readScreen (screenTree).release());
    }

    adoptScreens (std::move (restored));
}

// The uid was matched by the caller. Here the name must match, and each slice child, in order,
// must be the tree its slice is linked to.
bool StageController::holdsSlicesOf (const juce::ValueTree& screenTree, const StageScreen& screen)
{
    if (screenTree.getProperty (nameId).toString() != screen.getName())
        return false;

    int j = 0;

    for (auto sliceTree : screenTree)
    {
        if (! isSliceTree (sliceTree))
            continue;

        // More slice children than slices give a null here, which fails the match.
        auto* slice = screen.slices[j++];

        if (slice == nullptr || ! slice->isStoredIn (sliceTree))
            return false;
    }

    // Fewer slice children than slices also fail.
    return j == screen.slices.size();
}

// Pairs the j-th slice-type child with the j-th slice read. A slice that is missing there leaves
// that child unlinked.
std::unique_ptr<StageScreen> StageController::readScreen (const juce::ValueTree& screenTree)
{
    auto screen = StageScreen::fromValueTree (screenTree);

    // Slices read from the tree are stored there already, as long as they
    // keep the values read.
    int j = 0;

    for (auto sliceTree : screenTree)
        if (isSliceTree (sliceTree))
            if (auto* slice = screen->slices[j++])
                slice->rememberStoredIn (sliceTree);

    return screen;
}

// Makes one screen per child, whatever the child's type, and changes no member.
juce::OwnedArray<StageScreen> StageController::readScreens (const juce::ValueTree& tree)
{
    juce::OwnedArray<StageScreen> read;

    for (auto child : tree)
        read.add (readScreen (child).release());

    return read;
}

// clear deletes the old screens and their slices before the swap. readFromTree is left empty, and
// the index is marked to be rebuilt.
void StageController::adoptScreens (juce::OwnedArray<StageScreen>&& readFromTree)
{
    screens.clear();
    screens.swapWith (readFromTree);
    sliceIndexMade = false;
}

// first is where the appended screens start, so existing children are not paired. Pairing the j-th
// child with the j-th slice works because toValueTree writes exactly one child per slice, in
// order.
void StageController::appendScreenTrees (juce::ValueTree tree, const juce::OwnedArray<StageScreen>& from, juce::UndoManager* undoManager)
{
    // Each screen's fresh tree goes in as it is: copying it (as
    // copyPropertiesAndChildrenFrom does) doubles the work for thousands of slices.
    const auto first = tree.getNumChildren();

    for (auto* screen : from)
        tree.appendChild (screen->toValueTree(), undoManager);

    for (int i = 0; i < from.size(); ++i)
        for (int j = 0; j < from[i]->slices.size(); ++j)
            from[i]->slices[j]->rememberStoredIn (tree.getChild (first + i).getChild (j));
}

// The new slices are linked to no tree, so the next storeScreensInto writes every one of them.
void StageController::setScreens (juce::Array<ArenaScreen> records)
{
    screens.clear();

    for (auto& record : records)
        screens.add (StageScreen::fromArenaScreen (record).release());

    sliceIndexMade = false;
}

StageController::ImportedScreens StageController::importScreens (const juce::Array<ArenaScreen>& records)
{
    ImportedScreens imported;
    // Not attached to any undo manager, so building it records no undo actions.
    imported.tree = juce::ValueTree ("arenaScreens");

    for (auto& record : records)
        imported.screens.add (StageScreen::fromArenaScreen (record).release());

    appendScreenTrees (imported.tree, imported.screens, nullptr);
    return imported;
}
