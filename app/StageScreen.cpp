/*
 * Converts between an Arena screen record, the stage's owned slice list and a "screen" value tree,
 * in either direction. Reading a tree restores only the name, the uid and the slices, so such a
 * screen stays invisible.
 */
#include "app/StageScreen.h"

namespace
{
    // Names that each of thousands of slices reads and writes, made once
    // instead of being looked up in the framework's pool for every use.
    const juce::Identifier screenId ("screen"), nameId ("name"), uidId ("uid");
}

std::unique_ptr<StageScreen> StageScreen::fromArenaScreen (const ArenaScreen& record)
{
    auto stageScreen = std::make_unique<StageScreen>();
    stageScreen->screen = record;

    // One slice per slice record, in the record's order.
    for (auto& sliceRecord : record.slices)
        stageScreen->slices.add (new ArenaSlice (sliceRecord));

    return stageScreen;
}

std::unique_ptr<StageScreen> StageScreen::fromValueTree (const juce::ValueTree& tree)
{
    auto stageScreen = std::make_unique<StageScreen>();
    stageScreen->screen.name = tree.getProperty (nameId).toString();
    stageScreen->screen.uniqueId = (juce::int64) tree.getProperty (uidId);
    stageScreen->screen.visible = false;

    // A child for which ArenaSlice::fromValueTree gives nothing is skipped, so the slice order
    // follows the readable children only.
    for (auto child : tree)
        if (auto slice = ArenaSlice::fromValueTree (child))
            stageScreen->slices.add (slice.release());

    return stageScreen;
}

juce::ValueTree StageScreen::toValueTree() const
{
    juce::ValueTree tree (screenId);
    tree.setProperty (nameId, screen.name, nullptr);
    tree.setProperty (uidId, screen.uniqueId, nullptr);

    // Slices become the only children, in list order. StageController relies on this order when it
    // pairs the j-th child with the j-th slice.
    for (auto* slice : slices)
        tree.appendChild (slice->toValueTree(), nullptr);

    return tree;
}
