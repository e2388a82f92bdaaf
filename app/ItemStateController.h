#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

// The per-item flags the user sets in the lists and on the stage: the
// selection (with the id picked last alone as the range anchor), and the
// locked, hidden and folded items. Ids are kept independent of the model
// objects, so screens, slices, focals, Looks and the guide share one mechanism.
// Ids arrive as 64-bit integers or as their decimal text (component ids).
class ItemStateController
{
public:
    ItemStateController();
    virtual ~ItemStateController();

    // Adds or removes the ids (after emptying the selection when clearFirst)
    // and tells whether the selection changed. A single id becomes the
    // primary one, whether it is added or removed.
    virtual bool setSelection (juce::Array<juce::int64> ids, bool add, bool clearFirst);

    bool isSelected (juce::int64 id) const;
    bool isSelected (const juce::String& idText) const;
    bool isFolded (juce::int64 id) const;
    bool isFolded (const juce::String& idText) const;
    bool isLocked (juce::int64 id) const;
    bool isLocked (const juce::String& idText) const;
    bool isHidden (juce::int64 id) const;
    bool isHidden (const juce::String& idText) const;

    void setLocked (juce::int64 id, bool shouldBeLocked);
    void setLocked (const juce::String& idText, bool shouldBeLocked);
    void setFolded (juce::int64 id, bool shouldBeFolded);
    void setFolded (const juce::String& idText, bool shouldBeFolded);

    // Hiding also deselects; showing again does not reselect.
    void setHidden (juce::int64 id, bool shouldBeHidden);
    void setHidden (const juce::String& idText, bool shouldBeHidden);

    juce::Array<juce::int64> getSelectedIds() const     { return selectedIds; }

    // Counts the changes of the folded, locked and hidden ids (not of the
    // selection): whoever shows those states can tell whether they may have
    // changed since it last looked.
    juce::uint32 getFlagsRevision() const noexcept     { return flagsRevision; }
    juce::int64 getPrimarySelectedId() const noexcept   { return primarySelectedId; }

    // Empties all four lists; the primary id stays.
    void clearStates();

    // Takes every id for which exists is false out of all four lists (the
    // primary id stays): a removed item is neither selected, locked, hidden
    // nor folded any more.
    void forgetIdsExcept (const std::function<bool (juce::int64)>& exists);

    // The "state" tree: "folded", "hidden", "locked" and "selected", each
    // holding one "item" (property "id") per id, the last id first.
    juce::ValueTree storeStates() const;

    // Replaces the locked, hidden and folded ids with the stored ones; the
    // selection is not read back.
    void restoreStates (const juce::ValueTree& tree);

protected:
    juce::Array<juce::int64> selectedIds;
    juce::int64 primarySelectedId = -1;
    juce::Array<juce::int64> foldedIds;
    juce::Array<juce::int64> lockedIds;
    juce::Array<juce::int64> hiddenIds;
    juce::uint32 flagsRevision = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ItemStateController)
};
