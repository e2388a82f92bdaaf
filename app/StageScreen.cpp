#include "app/StageScreen.h"

std::unique_ptr<StageScreen> StageScreen::fromArenaScreen (const ArenaScreen& record)
{
    auto stageScreen = std::make_unique<StageScreen>();
    stageScreen->screen = record;

    for (auto& sliceRecord : record.slices)
        stageScreen->slices.add (new ArenaSlice (sliceRecord));

    return stageScreen;
}

std::unique_ptr<StageScreen> StageScreen::fromValueTree (const juce::ValueTree& tree)
{
    auto stageScreen = std::make_unique<StageScreen>();
    stageScreen->screen.name = tree.getProperty ("name").toString();
    stageScreen->screen.uniqueId = (juce::int64) tree.getProperty ("uid");
    stageScreen->screen.visible = false;

    for (auto child : tree)
        if (auto slice = ArenaSlice::fromValueTree (child))
            stageScreen->slices.add (slice.release());

    return stageScreen;
}

juce::ValueTree StageScreen::toValueTree() const
{
    juce::ValueTree tree ("screen");
    tree.setProperty ("name", screen.name, nullptr);
    tree.setProperty ("uid", screen.uniqueId, nullptr);

    for (auto* slice : slices)
        tree.appendChild (slice->toValueTree(), nullptr);

    return tree;
}
