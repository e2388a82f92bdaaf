/*
 * Keeps the ordered list of Looks and a pointer to the current one, and carries out the structural
 * edits on them: adding, removing, moving and copying Looks, and moving or copying focals between
 * them. The edits end by calling looksChangedCallback or currentLookCallback, while restoreLooks
 * rebuilds the list from a stored tree without calling either itself. Focals move between Looks as
 * raw pointers taken out of one OwnedArray and inserted into another, so a step that takes a focal
 * out of a Look must leave it undeleted. Fold states and preset membership come from the partners
 * set in setLookPartners, either of which may be null.
 */
#include "app/LookController.h"
#include "app/InputSliceController.h"
#include "app/ItemId.h"
#include "app/ItemStateController.h"
#include "app/ProgramFolder.h"

LookController::LookController()
{
    for (int i = 1; i <= maxLooks; ++i)
        looks.add (new Look())->setName ("Look " + juce::String (i));
}

LookController::~LookController() = default;

void LookController::setLookPartners (ItemStateController* states, const InputSliceController* inputPresets) noexcept
{
    foldStates = states;
    presetSource = inputPresets;
}

//==============================================================================
void LookController::addLook()
{
    if (looks.size() >= maxLooks)
        return;

    // Every existing Look is folded before the new one is added; the new Look's own fold state is
    // not set here.
    for (auto* look : looks)
        foldItem (look->getUid(), true);

    auto look = std::make_unique<Look>();

    // With no Looks yet, getLast is null and the new Look keeps the default 1920 x 1080.
    if (auto* last = looks.getLast())
        look->setResolution (last->getWidth(), last->getHeight());

    look->setName (makeNewLookName());

    // The current-Look callback fires before the list callback, with stepped false.
    currentLook = looks.add (look.release());
    notifyCurrentLookChanged (false);
    notifyLooksChanged();
}

void LookController::removeLook (Look* look)
{
    auto position = looks.indexOf (look);

    if (position < 0)
        return;

    // The only Look stays in the list; clearing its OwnedArray deletes its focals, and currentLook
    // is left as it was.
    if (looks.size() == 1)
    {
        look->getFocals().clear();
    }
    else
    {
        auto wasCurrent = (currentLook == look);
        // The OwnedArray deletes the removed Look here, so currentLook must be replaced before
        // anything reads it.
        looks.remove (position);

        // The Look made current shows its focals, as a Look stepped to does.
        if (wasCurrent)
        {
            // Removing the current Look at index 2 makes the Look now at index 1 current; removing
            // index 0 makes the former second Look, now at index 0, current.
            currentLook = looks[juce::jmax (0, position - 1)];
            foldItem (currentLook->getUid(), false);
        }
    }

    notifyLooksChanged();
}

void LookController::moveLook (int from, int to)
{
    // With five Looks, a to of -1 or 99 moves the Look to index 4; the callback fires even when
    // nothing moved.
    if (from != to && juce::isPositiveAndBelow (from, looks.size()))
        looks.move (from, juce::isPositiveAndBelow (to, looks.size()) ? to : looks.size() - 1);

    notifyLooksChanged();
}

void LookController::duplicateLook (Look* look, int index)
{
    if (looks.size() >= maxLooks || ! looks.contains (look))
        return;

    auto copy = std::make_unique<Look>();
    // Resolution and preset are set before any focal is copied in: setResolution rewrites every
    // focal's outline and placement, and duplicateFocals drops focals with no input slice when the
    // target has a preset.
    copy->setResolution (look->getWidth(), look->getHeight());
    copy->setName (makeNewLookName());
    copy->setRoiFile (look->getRoiFile());
    // The copy takes the original's fold state.
    foldItem (copy->getUid(), isItemFolded (look->getUid()));

    // An index outside 0 to size appends the copy.
    auto position = juce::isPositiveAndNotGreaterThan (index, looks.size()) ? index : looks.size();
    auto* added = looks.insert (position, copy.release());

    juce::Array<FocalSlice*> originals;

    for (auto* focal : look->getFocals())
        originals.add (focal);

    // The qualified call runs this class's duplicateFocals even when a subclass overrides it; it
    // fires looksChangedCallback before the currentLookCallback below.
    LookController::duplicateFocals (originals, position, 0);

    currentLook = added;
    notifyCurrentLookChanged (false);
}

void LookController::changeFocalOrder (juce::Array<FocalSlice*>& focals, int lookIndex, int index)
{
    // OwnedArray's operator[] returns null for an index out of range, so a bad lookIndex empties
    // the list and only notifies.
    auto* target = looks[lookIndex];

    if (target == nullptr)
    {
        focals.clearQuick();
        notifyLooksChanged();
        return;
    }

    auto& targetFocals = target->getFocals();
    index = juce::jlimit (0, targetFocals.size(), index);

    // Taking a focal out of the target in front of the insertion point moves
    // that point one step forward.
    auto detach = [&] (FocalSlice* focal)
    {
        auto position = targetFocals.indexOf (focal);

        if (position >= 0 && position < index)
            --index;

        return detachFocal (focal) != nullptr;
    };

    // The list is walked from its end and each focal goes in at the same index, which leaves them
    // in list order: target [A, B, C], focals [X, Y] from another Look, index 1, gives [A, Y, B,
    // C] and then [A, X, Y, B, C].
    for (int i = focals.size(); --i >= 0;)
    {
        auto* focal = focals.getUnchecked (i);

        // A Look bound to a preset only takes focals that have an input slice.
        if (focal == nullptr || (target->hasPreset() && focal->getInputSlice() == nullptr))
        {
            focals.remove (i);
            continue;
        }

        auto current = targetFocals.indexOf (focal);

        if (current >= 0)
        {
            // A focal already in the target moves within it; from before index, its removal shifts
            // the slot down one: [A, B, C, D] with A moved to index 3 gives position 2, [B, C, A,
            // D], still in front of D. index then becomes position so the next focal lands in
            // front of this one.
            auto position = juce::jmin (current < index ? index - 1 : index, targetFocals.size() - 1);

            if (position != current)
                targetFocals.move (current, position);

            index = position;
            continue;
        }

        // A focal no Look owns is not this controller's to take over.
        if (! focalFitsLook (*focal, *target) || ! detach (focal))
        {
            focals.remove (i);
            continue;
        }

        // The twin follows only when some Look holds it; detaching it from the target itself also
        // adjusts index.
        auto* twin = focal->getTwinFocal();
        auto twinDetached = twin != nullptr && twin != focal && detach (twin);

        // Clamped again because detaching may have shrunk the target.
        index = juce::jlimit (0, targetFocals.size(), index);
        // The target's OwnedArray now owns the detached focal.
        targetFocals.insert (index, focal);

        if (twinDetached)
            targetFocals.insert (index + 1, twin);
    }

    notifyLooksChanged();
}

void LookController::duplicateFocals (juce::Array<FocalSlice*>& focals, int lookIndex, int insertIndex)
{
    auto* target = looks[lookIndex];

    // Walked from the end so removing an entry does not skip the next one; after this pass the
    // list holds only the focals that will be copied.
    for (int i = focals.size(); --i >= 0;)
    {
        auto* focal = focals.getUnchecked (i);

        if (target == nullptr || focal == nullptr || ! focalFitsLook (*focal, *target)
            || (focal->getInputSlice() == nullptr && target->hasPreset()))
            focals.remove (i);
    }

    if (target != nullptr)
    {
        auto& targetFocals = target->getFocals();
        auto position = juce::jlimit (0, targetFocals.size(), insertIndex);

        for (auto* focal : focals)
        {
            // Consecutive positions keep the copies in list order, and each copy starts folded.
            auto* copy = targetFocals.insert (position++, new FocalSlice (*focal));
            foldItem (copy->getUid(), true);
        }
    }

    notifyLooksChanged();
}

//==============================================================================
void LookController::setCurrentLook (juce::int64 lookId)
{
    // An unknown id leaves no current Look, and the callback still fires.
    currentLook = findLook (lookId);
    notifyCurrentLookChanged (false);
}

void LookController::previousLook()
{
    // With no current Look, indexOf gives -1 and index -2, which wraps to the last Look, as
    // stepping back from the first does.
    auto index = looks.indexOf (currentLook) - 1;

    if (index < 0)
        index = looks.size() - 1;

    currentLook = looks[index];
    notifyCurrentLookChanged (true);
}

void LookController::nextLook()
{
    auto index = currentLook != nullptr ? looks.indexOf (currentLook) + 1 : 0;

    if (index >= looks.size())
        index = 0;

    currentLook = looks[index];
    notifyCurrentLookChanged (true);
}

bool LookController::focalFitsLook (const FocalSlice& focal, const Look& look) const
{
    auto input = focal.getInputSlice();

    if (input == nullptr)
        return true;

    if (! look.hasPreset() || presetSource == nullptr)
        return false;

    // The focal fits only when the preset named by the Look's roifile lists its input slice's id.
    return presetSource->getPresetSliceIds (look.getRoiFile()).contains (input->getUid());
}

void LookController::duplicateFocalItems (const juce::Array<TransformableComponent*>& items,
                                          juce::Array<Look*>& touchedLooks,
                                          juce::Array<juce::int64>& newIds)
{
    for (auto* item : items)
    {
        if (item == nullptr || ! item->isVisible())
            continue;

        // The item's component id text carries the id of the focal it shows.
        auto itemId = itemIdFromText (item->getComponentID());

        for (auto* look : looks)
        {
            auto& focals = look->getFocals();
            auto originalCount = focals.size();   // the copies are appended while walking

            for (int i = 0; i < originalCount; ++i)
            {
                auto* focal = focals.getUnchecked (i);

                if (focal->getUid() != itemId)
                    continue;

                // The copy stays where the focal was; the focal goes where it was dragged.
                auto* copy = focals.add (new FocalSlice (*focal));

                focal->setShape (item->getOutline());
                focal->setTransform ({ item->getTransform(), item->getRotation() });

                // Each copy is folded; touchedLooks gets each Look once, and newIds one id per
                // copy.
                foldItem (copy->getUid(), true);
                touchedLooks.addIfNotAlreadyThere (look);
                newIds.add (copy->getUid());
            }
        }
    }
}

juce::ValueTree LookController::storeLooks() const
{
    juce::ValueTree tree ("looks");

    for (auto* look : looks)
        tree.appendChild (look->toValueTree(), nullptr);

    return tree;
}

void LookController::restoreLooks (const juce::ValueTree& tree)
{
    auto hadCurrent = currentLook != nullptr;
    // The id is kept rather than the pointer, because the old object may be deleted below.
    auto currentId = hadCurrent ? currentLook->getUid() : (juce::int64) 0;

    currentLook = nullptr;

    // A Look that reads back exactly as it is stays the same object, with its
    // focals: an undo or a redo mostly leaves most Looks as they were, and
    // whatever shows them (the stage's focal items and their covered parts,
    // the Looks list's rows) can then stay as it is too.
    juce::OwnedArray<Look> previous;
    previous.swapWith (looks);

    for (auto child : tree)
    {
        if (! child.hasType ("Look"))
            continue;

        // Non-"Look" children are skipped; keepIfUnchanged hands back either the old matching
        // object or the freshly read one, and the list takes ownership of it.
        auto* look = looks.add (keepIfUnchanged (previous, Look::fromValueTree (child)));

        // Only the first Look with the remembered id becomes current.
        if (hadCurrent && currentLook == nullptr && look->getUid() == currentId)
            currentLook = look;
    }

    // Deletes the old Looks that no read Look matched.
    previous.clear();

    // A tree with no "Look" child leaves the list empty; addLook then adds one Look at 1920 x
    // 1080, makes it current and calls both callbacks.
    if (looks.isEmpty())
        addLook();

    if (currentLook == nullptr)
        currentLook = looks.getFirst();
}

Look* LookController::keepIfUnchanged (juce::OwnedArray<Look>& previous, std::unique_ptr<Look> read)
{
    for (int i = 0; i < previous.size(); ++i)
    {
        auto* candidate = previous.getUnchecked (i);

        // A match needs the same id and identical values; the old object leaves previous without
        // being deleted, and the freshly read Look is deleted when read goes out of scope.
        if (candidate->getUid() == read->getUid() && candidate->hasSameValuesAs (*read))
            return previous.removeAndReturn (i);
    }

    return read.release();
}

//==============================================================================
juce::Array<Look*> LookController::getLooks() const
{
    // The array holds non-owning pointers; the Looks stay owned here.
    juce::Array<Look*> result;

    for (auto* look : looks)
        result.add (look);

    return result;
}

Look* LookController::findLook (juce::int64 lookId) const
{
    for (auto* look : looks)
        if (look->getUid() == lookId)
            return look;

    return nullptr;
}

void LookController::notifyCurrentLookChanged (bool stepped)
{
    if (currentLookCallback)
        currentLookCallback (stepped);
}

void LookController::notifyLooksChanged()
{
    if (looksChangedCallback)
        looksChangedCallback();
}

juce::String LookController::makeNewLookName() const
{
    juce::StringArray names;

    for (auto* look : looks)
        names.add (look->getName());

    // With three Looks the proposed name is "Look 4", passed to makeUniqueName with the existing
    // names.
    return makeUniqueName ("Look " + juce::String (looks.size() + 1), names, "New Name");
}

void LookController::foldItem (juce::int64 id, bool shouldBeFolded)
{
    // Without an ItemStateController, fold changes are dropped and isItemFolded reports false.
    if (foldStates != nullptr)
        foldStates->setFolded (id, shouldBeFolded);
}

bool LookController::isItemFolded (juce::int64 id) const
{
    return foldStates != nullptr && foldStates->isFolded (id);
}

Look* LookController::detachFocal (FocalSlice* focal)
{
    for (auto* look : looks)
    {
        auto& focals = look->getFocals();
        auto position = focals.indexOf (focal);

        if (position >= 0)
        {
            // Passing false keeps the focal alive; the caller must hand it to a new owner.
            focals.remove (position, false);
            return look;
        }
    }

    return nullptr;
}
