#pragma once

#include "app/KorvantisSlice.h"
#include "resolume/ArenaSliceRecord.h"

#include <memory>

// One slice of an Arena output screen. Its outline and placement are in
// Arena composition pixels; the placement read from Arena is kept apart so
// "Reset Slices" can restore it.
class ArenaSlice : public KorvantisSlice
{
public:
    ArenaSlice() = default;
    ArenaSlice (const ArenaSlice&) = default;
    ArenaSlice& operator= (const ArenaSlice&) = default;

    // The outline made upright (its input orientation taken out) with its
    // bounds at (0, 0), placed back where Arena has it. The id is Arena's.
    explicit ArenaSlice (const ArenaSliceRecord& record);

    ~ArenaSlice() override;

    // The "slice" tree plus "flip", "inputPath" (with the Arena placement) and "outputPath".
    juce::ValueTree toValueTree() const override;

    // Reads a "slice" or "inputSlice" tree; nothing for any other type.
    static std::unique_ptr<ArenaSlice> fromValueTree (const juce::ValueTree& tree);

    // Whether tree is the tree this slice was last written to or read from,
    // with the slice's values still the ones it holds, so writing it again
    // would change nothing.
    bool isStoredIn (const juce::ValueTree& tree) const;

    // Notes that tree now holds this slice as it is.
    void rememberStoredIn (const juce::ValueTree& tree);

    // The tree this slice was last written to or read from; invalid when none.
    juce::ValueTree getStoredTree() const;

    // Every value the same, exactly.
    bool hasSameValuesAs (const ArenaSlice& other) const;

    // The bits of every value toValueTree writes, as they are: two slices
    // that write the same bits write the same text.
    void writeValueBits (juce::OutputStream& out) const;

    int getFlip() const noexcept                        { return flip; }
    const juce::Path& getInputPath() const noexcept     { return inputPath; }
    const juce::Path& getOutputPath() const noexcept    { return outputPath; }
    Transform getArenaTransform() const noexcept        { return arenaTransform; }

protected:
    void aboutToChange() override;

private:
    // The values a tree was written from or read into.
    struct StoredValues
    {
        juce::String name;
        juce::int64 uid = 0;
        int flip = 0;
        juce::Path shape, inputPath, outputPath;
        Transform transform, arenaTransform;
    };

    StoredValues currentValues() const;

    int flip = 0;
    juce::Path inputPath;
    Transform arenaTransform;
    juce::Path outputPath;

    // The tree this slice was last written to or read from, and the values
    // it held then. Those are copied only when the slice is about to change:
    // until then they are the slice's own. Most of a show's thousands of
    // slices never change after being read, and the copies were most of
    // what keeping them cost.
    juce::ValueTree storedTree;
    std::shared_ptr<const StoredValues> storedValues;

    JUCE_LEAK_DETECTOR (ArenaSlice)
};
