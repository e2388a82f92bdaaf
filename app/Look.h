#pragma once

#include "app/FocalSlice.h"

#include <memory>

// One composition of the stage: a named list of focals sharing a content
// resolution, optionally bound to an input preset ("roifile") or scaled to
// one of the stage's screens ("scaler"). The Look owns its focals.
class Look
{
public:
    static constexpr int defaultWidth = 1920, defaultHeight = 1080;

    Look();
    ~Look();

    juce::int64 getUid() const noexcept                 { return uid; }
    juce::String getName() const                        { return name; }
    void setName (const juce::String& newName)          { name = newName; }

    int getWidth() const noexcept                       { return width; }
    int getHeight() const noexcept                      { return height; }

    // Gives the Look a new content size while every focal keeps its place,
    // size and rotation on the stage; each focal's own outline becomes the
    // new content rectangle. A size that is not positive is refused.
    bool setResolution (int newWidth, int newHeight);

    // Binding the Look to a screen or to an input preset deletes its focals.
    juce::int64 getScaler() const noexcept              { return scaler; }
    void setScaler (juce::int64 screenId);
    juce::String getRoiFile() const                     { return roifile; }
    void setRoiFile (const juce::String& presetName);
    bool hasPreset() const noexcept                     { return roifile.isNotEmpty(); }

    // The focals in display order. Structural edits that move focals between
    // Looks work on the list directly.
    juce::OwnedArray<FocalSlice>& getFocals() noexcept              { return focals; }
    const juce::OwnedArray<FocalSlice>& getFocals() const noexcept  { return focals; }
    FocalSlice* findFocal (juce::int64 focalId) const;

    // Takes the focal over, names it "Focal <new count>" and drops the screen binding.
    FocalSlice* addFocal (std::unique_ptr<FocalSlice> focal);

    // Deletes the focal when it is one of this Look's.
    void removeFocal (FocalSlice* focal);

    // A "Look" tree: "name", "uid", "x", "y", then "scaler" and "roifile"
    // only when set, and a "focals" child only when there are focals.
    juce::ValueTree toValueTree() const;

    // The bits of every value toValueTree writes, its focals' too, as they
    // are: two Looks that write the same bits write the same text, so a
    // commit compares these instead of the text.
    void writeValueBits (juce::OutputStream& out) const;

    // Reads a "Look" tree and links the twins within it. A missing or
    // unusable resolution reads as 1920 x 1080.
    static std::unique_ptr<Look> fromValueTree (const juce::ValueTree& tree);

    // Everything a document holds of the Look and its focals the same, exactly.
    bool hasSameValuesAs (const Look& other) const;

private:
    void linkTwins();

    juce::int64 uid;
    juce::String name;
    juce::OwnedArray<FocalSlice> focals;
    int width = defaultWidth, height = defaultHeight;
    juce::int64 scaler = 0;
    juce::String roifile;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Look)
};
