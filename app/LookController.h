#pragma once

#include "app/Look.h"

#include <functional>

class ItemStateController;
class InputSliceController;

// The controller part that owns the Looks: at most sixteen, in order, one of
// them current. It performs the structural edits of the Looks list; the
// central controller overrides the six virtual operations to name their undo
// transactions and commit.
class LookController
{
public:
    static constexpr int maxLooks = 16;

    // Sixteen placeholder Looks, "Look 1" to "Look 16", none current; the
    // first document load replaces them.
    LookController();
    virtual ~LookController();

    // The sibling parts this one consults: the fold states, which new Looks
    // and copies join, and the input presets that decide where focals with
    // an input slice belong. Without them nothing is folded and no preset
    // holds any slice.
    void setLookPartners (ItemStateController* states, const InputSliceController* inputPresets) noexcept;

    //==============================================================================
    // Adds a Look with the last Look's resolution and a fresh "Look <n>" name
    // and makes it current. Nothing happens at sixteen Looks.
    virtual void addLook();

    // Deletes the Look; the one before it becomes current when it was. The
    // only Look is never removed, only emptied.
    virtual void removeLook (Look* look);

    // Moves the Look at from to to; a to outside the list means the end.
    virtual void moveLook (int from, int to);

    // Inserts a copy of the Look, with copies of the focals that belong in
    // it, at index and makes it current. Nothing happens at sixteen Looks.
    virtual void duplicateLook (Look* look, int index);

    // Moves focals to index in the Look at lookIndex, within it or from other
    // Looks (a twin travels with its partner). Focals that do not belong in
    // the target are taken off the list.
    virtual void changeFocalOrder (juce::Array<FocalSlice*>& focals, int lookIndex, int index);

    // Inserts copies of the focals at insertIndex, insertIndex + 1, ... of the
    // Look at lookIndex. On return the list holds exactly the focals copied.
    virtual void duplicateFocals (juce::Array<FocalSlice*>& focals, int lookIndex, int insertIndex);

    //==============================================================================
    void setCurrentLook (juce::int64 lookId);
    void previousLook();
    void nextLook();

    // Whether the focal belongs in the Look: a focal without an input slice
    // always fits; one with an input slice only a Look whose preset holds it.
    bool focalFitsLook (const FocalSlice& focal, const Look& look) const;

    // The copy step of an Alt-drag: every dragged focal gets a copy left at
    // its former place, and itself takes the item's outline and placement.
    void duplicateFocalItems (const juce::Array<TransformableComponent*>& items,
                              juce::Array<Look*>& touchedLooks,
                              juce::Array<juce::int64>& newIds);

    // The "looks" tree, one "Look" child per Look in order.
    juce::ValueTree storeLooks() const;

    // Replaces every Look with those of the tree, keeping the current Look by
    // id. An empty tree gets one new Look through addLook. No callback. A Look
    // whose tree reads back exactly as the Look is stays the same object.
    void restoreLooks (const juce::ValueTree& tree);

    //==============================================================================
    int getNumLooks() const noexcept                    { return looks.size(); }
    Look* getLook (int index) const noexcept            { return looks[index]; }
    juce::Array<Look*> getLooks() const;
    int indexOfLook (const Look* look) const            { return looks.indexOf (look); }
    Look* findLook (juce::int64 lookId) const;
    Look* getCurrentLook() const noexcept               { return currentLook; }

    std::function<void (bool)> currentLookCallback;
    std::function<void()> looksChangedCallback;

protected:
    void notifyCurrentLookChanged (bool stepped);
    void notifyLooksChanged();

    juce::OwnedArray<Look> looks;
    Look* currentLook = nullptr;

private:
    static Look* keepIfUnchanged (juce::OwnedArray<Look>& previous, std::unique_ptr<Look> read);
    juce::String makeNewLookName() const;
    void foldItem (juce::int64 id, bool shouldBeFolded);
    bool isItemFolded (juce::int64 id) const;

    // Takes the focal out of whichever Look holds it, without deleting it.
    // Returns the Look it was in, or null.
    Look* detachFocal (FocalSlice* focal);

    ItemStateController* foldStates = nullptr;
    const InputSliceController* presetSource = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookController)
};
