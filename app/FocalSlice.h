#pragma once

#include "app/ArenaSlice.h"
#include "ui/stage/TransformableComponent.h"

#include <memory>

// A focal of a Look: a region of the stage that decides which part of the
// Look's content each covered slice shows, and how. Its outline is the Look's
// content rectangle, or the outline of an Arena input slice when the Look uses
// an input preset.
class FocalSlice : public KorvantisSlice
{
public:
    FocalSlice();

    // A duplicate: a fresh id, a "Copy" name, the same outline, placement,
    // options, exclusions and (shared) input slice, but no twin.
    FocalSlice (const FocalSlice& other);
    FocalSlice& operator= (const FocalSlice&) = delete;

    // Unlinks the partner, so it never keeps pointing at a deleted focal.
    ~FocalSlice() override;

    // A focal shaped like a content of w x h that keeps the content's aspect
    // ratio, covers the whole area (overhanging on one axis), is centred on it
    // and turned by angle about its centre.
    static std::unique_ptr<FocalSlice> fromLookSize (int w, int h, juce::Rectangle<float> area, float angle);

    // The "slice" tree with a "focal" child holding the options, the input
    // slice and the excluded ids. The twin is written only while linked.
    juce::ValueTree toValueTree() const override;

    // The bits of every value toValueTree writes, as they are: two focals
    // that write the same bits write the same text.
    void writeValueBits (juce::OutputStream& out) const;

    // Reads a focal; the twin stays unlinked (the Look links twins by id) and
    // the coverage empty. Nothing for an invalid tree.
    static std::unique_ptr<FocalSlice> fromValueTree (const juce::ValueTree& tree);

    // Takes an Arena slice tree ("slice" or "inputSlice") as the input slice
    // and its outline as the focal's, keeping the focal's centre, scale and
    // rotation. Any other tree changes nothing.
    void setInputSlice (const juce::ValueTree& sliceTree);
    std::shared_ptr<ArenaSlice> getInputSlice() const   { return inputSlice; }

    // Links this focal to a partner (which takes over this focal's twin
    // options) or, with null, unlinks it. The partner's own link is the
    // caller's business.
    void setTwin (FocalSlice* partner);
    FocalSlice* getTwinFocal() const noexcept           { return twinFocal; }
    juce::int64 getTwinId() const noexcept              { return twinId; }

    // A focal and its twin are selected together on the stage.
    void setSelected (bool shouldBeSelected);
    bool isSelected() const noexcept                    { return selected; }

    // The stage item that shows this focal, set and cleared by the stage canvas.
    TransformableComponent* getStageItem() const        { return stageItem.getComponent(); }
    void setStageItem (TransformableComponent* item)    { stageItem = item; }

    // Every value a document holds of the focal the same, exactly, and the
    // twin linked to a focal of the same id. The coverage is not compared.
    bool hasSameValuesAs (const FocalSlice& other) const;

    // The name a copy of a focal with this name gets.
    static juce::String makeCopyName (const juce::String& originalName);

    // The ids of the Arena slices the focal covers (never saved) and those of
    // the covered slices the user excluded (no id twice).
    juce::Array<juce::int64> coveredIds;
    juce::Array<juce::int64> excludedIds;

    // Options, as the indices of the focal options panel's choices.
    int distribution = 0;       // Perspective, Duplicated
    int flip = 0;               // None, X, Y, X and Y
    int mirror = 0;             // Off, On
    int cover = 0;              // Complete, Partial
    int extend = 0;             // None, Tile, Mirrored Tile
    int twin = 0;               // Off, On
    int twinOrientation = 1;    // Regular, Flipped

private:
    // The canvas deletes its items on its own schedule; a safe pointer keeps
    // a deleted item from being reached through a focal.
    juce::Component::SafePointer<TransformableComponent> stageItem;
    std::shared_ptr<ArenaSlice> inputSlice;
    FocalSlice* twinFocal = nullptr;
    juce::int64 twinId = 0;
    bool selected = false;

    JUCE_LEAK_DETECTOR (FocalSlice)
};
