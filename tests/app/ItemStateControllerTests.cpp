/*
 * Tests ItemStateController, which keeps id lists for selection, hidden, locked and folded flags,
 * plus a primary selected id. setSelection reports whether the selection changed, and hiding an id
 * removes it from the selection. Queries accept ids as text as well as numbers. storeStates writes
 * the four lists into one state tree, and restoreStates reads the flag lists back without touching
 * the selection.
 */
#include "app/ItemStateController.h"

#include <gtest/gtest.h>

namespace
{
    using Ids = juce::Array<juce::int64>;

    // Reads the id property of each child of a stored list, in stored order.
    juce::Array<juce::int64> storedIds (const juce::ValueTree& list)
    {
        Ids ids;

        for (auto item : list)
            ids.add ((juce::int64) item.getProperty ("id"));

        return ids;
    }
}

TEST (ItemStateController, SetSelectionTable)
{
    // Each case first builds its starting selection, using a separate single-id add to set the
    // primary when primaryBefore is given. It then checks the return value, the ids and the
    // primary. The rows show that a single-id call makes that id primary even when it removes an
    // id or changes nothing: removing absent 2 leaves {1} but makes 2 primary. A call with several
    // ids leaves the primary as it was, so "add two" keeps 3. Clearing and reselecting the same id
    // counts as a change.
    struct Case { const char* what; Ids before; juce::int64 primaryBefore; Ids ids; bool add, clearFirst;
                  Ids after; bool changed; juce::int64 primaryAfter; };
    const Case cases[] {
        { "replace",                 { 3, 4 }, -1, { 5 },    true,  true,  { 5 },       true,  5 },
        { "add two",                 { 3 },    3,  { 3, 4 }, true,  false, { 3, 4 },    true,  3 },
        { "remove one",              { 3, 4 }, 3,  { 4 },    false, false, { 3 },       true,  4 },
        { "reselect after clearing", { 7 },    7,  { 7 },    true,  true,  { 7 },       true,  7 },
        { "re-select, no clearing",  { 7 },    7,  { 7 },    true,  false, { 7 },       false, 7 },
        { "nothing on nothing",      {},       -1, {},       true,  true,  {},          false, -1 },
        { "remove absent",           { 1 },    1,  { 2 },    false, false, { 1 },       false, 2 },
        { "duplicates in the list",  {},       -1, { 2, 2 }, true,  false, { 2 },       true,  -1 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ItemStateController states;

        if (! c.before.isEmpty())
            states.setSelection (c.before, true, true);

        if (c.primaryBefore != -1)
            states.setSelection ({ c.primaryBefore }, true, false);

        EXPECT_EQ (states.setSelection (c.ids, c.add, c.clearFirst), c.changed);
        EXPECT_EQ (states.getSelectedIds(), c.after);
        EXPECT_EQ (states.getPrimarySelectedId(), c.primaryAfter);
    }
}

TEST (ItemStateController, HidingDeselectsAndShowingDoesNotReselect)
{
    ItemStateController states;
    states.setSelection ({ 1, 2 }, true, true);

    // Hiding drops 1 from the selection; showing it again does not bring 1 back.
    states.setHidden (1, true);
    EXPECT_TRUE (states.isHidden (1));
    EXPECT_EQ (states.getSelectedIds(), Ids ({ 2 }));

    states.setHidden (1, false);
    EXPECT_FALSE (states.isHidden (1));
    EXPECT_EQ (states.getSelectedIds(), Ids ({ 2 }));

    // The text "5" and the number 5 name the same id, so both locks end up as one entry.
    states.setLocked ("5", true);
    states.setLocked (5, true);
    states.setFolded (6, true);
    EXPECT_TRUE (states.isLocked (5));
    EXPECT_TRUE (states.isFolded ("6"));
    states.setLocked (5, false);
    EXPECT_FALSE (states.isLocked ("5"));   // added once, so one removal clears it
}

TEST (ItemStateController, IdsAsTextReadTheirLeadingDigits)
{
    ItemStateController states;
    // -9000000000000000001 still fits in int64, so the text form must parse to the full 64-bit
    // value. Text is read from its leading digits, so "12abc" matches 12.
    states.setSelection ({ 12, 0, -9000000000000000001 }, true, true);

    EXPECT_TRUE (states.isSelected ("12abc"));
    EXPECT_TRUE (states.isSelected ("abc"));   // no digits: 0
    EXPECT_TRUE (states.isSelected ("-9000000000000000001"));
    EXPECT_FALSE (states.isSelected ("13"));
}

TEST (ItemStateController, StoresListsWithTheLastIdFirst)
{
    ItemStateController states;
    states.setSelection ({ 1, 2 }, true, true);
    states.setHidden (9, true);

    // storeStates gives a state tree with folded, hidden, locked and selected children in that
    // order, each holding item children. The ids are written in reverse of the order they were
    // added, so the selection {1, 2} is stored as 2, 1.
    auto tree = states.storeStates();
    ASSERT_TRUE (tree.hasType ("state"));
    ASSERT_EQ (tree.getNumChildren(), 4);

    const char* order[] { "folded", "hidden", "locked", "selected" };
    const Ids expected[] { {}, { 9 }, {}, { 2, 1 } };

    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (order[i]);
        EXPECT_TRUE (tree.getChild (i).hasType (order[i]));
        EXPECT_EQ (storedIds (tree.getChild (i)), expected[i]);

        for (auto item : tree.getChild (i))
            EXPECT_TRUE (item.hasType ("item"));
    }
}

TEST (ItemStateController, ListsReadBackInTheOrderTheyWereStoredFrom)
{
    ItemStateController source;

    for (auto id : { 5, 3, 9 })
    {
        source.setFolded (id, true);
        source.setHidden (id + 100, true);
        source.setLocked (id + 200, true);
    }

    // Folding 5, 3, then 9 stores 9, 3, 5. Restoring must undo that reversal, otherwise storing
    // from the target would not reproduce the same tree.
    auto stored = source.storeStates();
    ItemStateController target;
    target.restoreStates (stored);

    EXPECT_TRUE (target.storeStates().isEquivalentTo (stored));
    EXPECT_EQ (storedIds (stored.getChildWithName ("folded")), Ids ({ 9, 3, 5 }));
}

TEST (ItemStateController, RestoreReplacesFlagsButNotTheSelection)
{
    ItemStateController source;
    source.setHidden (9, true);
    source.setLocked (-4, true);
    source.setFolded (7, true);
    source.setFolded (8, true);
    source.setSelection ({ 1 }, true, true);

    // Through XML, as the document keeps it.
    auto stored = juce::ValueTree::fromXml (source.storeStates().toXmlString());
    // restoreStates must ignore an unrecognised child.
    stored.appendChild (juce::ValueTree ("unknown"), nullptr);

    ItemStateController target;
    target.setLocked (100, true);
    target.setHidden (101, true);
    target.setSelection ({ 3, 4 }, true, true);
    // Restoring replaces the flag lists as a whole, so the target's own lock on 100 and hide on
    // 101 go. The target's selection of 3 and 4 stays, and the stored selection of 1 is not
    // applied.
    target.restoreStates (stored);

    EXPECT_TRUE (target.isHidden (9));
    EXPECT_TRUE (target.isLocked (-4));
    EXPECT_TRUE (target.isFolded (7));
    EXPECT_TRUE (target.isFolded (8));
    EXPECT_FALSE (target.isLocked (100));
    EXPECT_FALSE (target.isHidden (101));
    EXPECT_EQ (target.getSelectedIds(), Ids ({ 3, 4 }));
    EXPECT_FALSE (target.isSelected (1));

    // clearStates empties the selection and every flag list alike.
    target.clearStates();
    EXPECT_TRUE (target.getSelectedIds().isEmpty());
    EXPECT_FALSE (target.isFolded (7));
    EXPECT_EQ (target.getPrimarySelectedId(), -1);   // two ids were passed: never a primary
}
