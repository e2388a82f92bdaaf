/*
 * Keeps the selection, its primary id and the locked, hidden and folded ids as plain arrays, and
 * counts changes to the last three in flagsRevision. Every flag setter bumps the revision before
 * changing membership, whether or not the membership really changes. storeStates writes each list
 * last id first, and restoreStates reads from the end, so a round trip keeps the order. The
 * selection is written out but never read back here. The string overloads parse the text and pass
 * the number on.
 */
#include "app/ItemStateController.h"

#include "app/ItemId.h"

namespace
{
    // Adding an id that is already there leaves the list as it is. Removing takes every copy out,
    // so a duplicate from elsewhere goes too.
    void setMembership (juce::Array<juce::int64>& ids, juce::int64 id, bool shouldContain)
    {
        if (shouldContain)
            ids.addIfNotAlreadyThere (id);
        else
            ids.removeAllInstancesOf (id);
    }

    // Each item goes in at index 0, so ids [5, 7] are stored as 7 then 5.
    juce::ValueTree makeIdList (const juce::Identifier& type, const juce::Array<juce::int64>& ids)
    {
        juce::ValueTree list (type);

        for (auto id : ids)
        {
            juce::ValueTree item ("item");
            item.setProperty ("id", id, nullptr);
            list.addChild (item, 0, nullptr);
        }

        return list;
    }
}

ItemStateController::ItemStateController() = default;
ItemStateController::~ItemStateController() = default;

bool ItemStateController::setSelection (juce::Array<juce::int64> ids, bool add, bool clearFirst)
{
    bool changed = false;

    // Emptying counts as a change only when something was selected.
    if (clearFirst)
    {
        changed = ! selectedIds.isEmpty();
        selectedIds.clear();
    }

    // Set before the loop, even when that id is removed or was already selected. With two or more
    // ids, or none, the primary id stays as it was.
    if (ids.size() == 1)
        primarySelectedId = ids.getFirst();

    for (auto id : ids)
    {
        if (add)
        {
            // An id already selected is no change, and neither is removing one that was absent.
            if (! selectedIds.contains (id))
            {
                selectedIds.add (id);
                changed = true;
            }
        }
        else if (selectedIds.removeAllInstancesOf (id) > 0)
        {
            changed = true;
        }
    }

    return changed;
}

bool ItemStateController::isSelected (juce::int64 id) const                { return selectedIds.contains (id); }
bool ItemStateController::isSelected (const juce::String& idText) const    { return isSelected (itemIdFromText (idText)); }
bool ItemStateController::isFolded (juce::int64 id) const                  { return foldedIds.contains (id); }
bool ItemStateController::isFolded (const juce::String& idText) const      { return isFolded (itemIdFromText (idText)); }
bool ItemStateController::isLocked (juce::int64 id) const                  { return lockedIds.contains (id); }
bool ItemStateController::isLocked (const juce::String& idText) const      { return isLocked (itemIdFromText (idText)); }
bool ItemStateController::isHidden (juce::int64 id) const                  { return hiddenIds.contains (id); }
bool ItemStateController::isHidden (const juce::String& idText) const      { return isHidden (itemIdFromText (idText)); }

// The revision rises even when the id was already locked or already folded.
void ItemStateController::setLocked (juce::int64 id, bool shouldBeLocked)              { ++flagsRevision; setMembership (lockedIds, id, shouldBeLocked); }
void ItemStateController::setLocked (const juce::String& idText, bool shouldBeLocked)  { setLocked (itemIdFromText (idText), shouldBeLocked); }
void ItemStateController::setFolded (juce::int64 id, bool shouldBeFolded)              { ++flagsRevision; setMembership (foldedIds, id, shouldBeFolded); }
void ItemStateController::setFolded (const juce::String& idText, bool shouldBeFolded)  { setFolded (itemIdFromText (idText), shouldBeFolded); }

void ItemStateController::setHidden (juce::int64 id, bool shouldBeHidden)
{
    // Deselecting here leaves the revision alone, since it counts only flag changes.
    if (shouldBeHidden)
        selectedIds.removeAllInstancesOf (id);

    ++flagsRevision;
    setMembership (hiddenIds, id, shouldBeHidden);
}

void ItemStateController::setHidden (const juce::String& idText, bool shouldBeHidden)
{
    setHidden (itemIdFromText (idText), shouldBeHidden);
}

void ItemStateController::clearStates()
{
    ++flagsRevision;
    selectedIds.clear();
    foldedIds.clear();
    lockedIds.clear();
    hiddenIds.clear();
}

void ItemStateController::forgetIdsExcept (const std::function<bool (juce::int64)>& exists)
{
    auto forget = [&exists] (juce::Array<juce::int64>& ids)
    {
        return ids.removeIf ([&exists] (juce::int64 id) { return ! exists (id); }) > 0;
    };

    // The selection is pruned too, but its change alone does not bump the revision.
    forget (selectedIds);
    auto flagsChanged = forget (lockedIds);
    // The call to forget comes before ||, so every list is pruned. With flagsChanged first,
    // short-circuiting would skip the call once an earlier list had changed.
    flagsChanged = forget (hiddenIds) || flagsChanged;
    flagsChanged = forget (foldedIds) || flagsChanged;

    if (flagsChanged)
        ++flagsRevision;
}

juce::ValueTree ItemStateController::storeStates() const
{
    juce::ValueTree tree ("state");

    // Each list goes in at the front, so they end up folded, hidden, locked, selected.
    tree.addChild (makeIdList ("selected", selectedIds), 0, nullptr);
    tree.addChild (makeIdList ("locked", lockedIds), 0, nullptr);
    tree.addChild (makeIdList ("hidden", hiddenIds), 0, nullptr);
    tree.addChild (makeIdList ("folded", foldedIds), 0, nullptr);
    return tree;
}

void ItemStateController::restoreStates (const juce::ValueTree& tree)
{
    // Bumped unconditionally. The selection is left untouched, so an id stays selected even when
    // the stored tree does not list it.
    ++flagsRevision;
    lockedIds.clear();
    hiddenIds.clear();
    foldedIds.clear();

    for (auto list : tree)
    {
        juce::Array<juce::int64>* ids = nullptr;

        // Lists of any other type, "selected" among them, are skipped.
        if (list.hasType ("locked"))        ids = &lockedIds;
        else if (list.hasType ("hidden"))   ids = &hiddenIds;
        else if (list.hasType ("folded"))   ids = &foldedIds;

        // Stored last id first: read back from the end, each list takes the
        // order it was stored from, so a document read and written again
        // without a change keeps its bytes.
        if (ids != nullptr)
            for (int i = list.getNumChildren(); --i >= 0;)
                ids->add ((juce::int64) list.getChild (i).getProperty ("id"));
    }
}
