#pragma once

#include "app/StageScreen.h"
#include "ui/stage/TransformableComponent.h"

#include <functional>
#include <unordered_map>
#include <utility>

class ItemStateController;
class TransformerManager;

// The stage part of the controller: the Arena output screens with their
// slices, the stage size (Arena's composition size), the Arena setup file they
// came from and the stage view's zoom. It also keeps a reference to the stage
// canvas's transformer manager, through which the inspector reaches the
// on-stage selection.
class StageController
{
public:
    StageController();
    virtual ~StageController();

    //==============================================================================
    void setZoom (float newZoom);
    float getZoom() const noexcept                          { return zoom; }
    void requestZoomToFit();

    std::function<void()> zoomCallback;
    std::function<void()> zoomToFitCallback;

    //==============================================================================
    // The stage canvas hands its manager over whenever it rebuilds its items.
    // The reference clears itself when the manager is deleted, so it never dangles.
    void setTransformerManager (TransformableComponent* manager);

    // The manager, or null. A template so that this header needs only the
    // manager's name; the cast happens where the caller knows the class.
    template <typename Manager = TransformerManager>
    Manager* getTransformerManager() const
    {
        return dynamic_cast<Manager*> (transformerManager.getComponent());
    }

    // Where the folded screens and hidden slices are looked up; the controller
    // passes its own item states. Without one, nothing is folded or hidden.
    void setItemStates (const ItemStateController* states) noexcept   { itemStates = states; }

    //==============================================================================
    // The screens in order; they stay owned by this controller.
    juce::Array<StageScreen*> getScreens() const;
    int getSliceCount() const;

    // The slice with this id on any screen, and its screen; null when there
    // is none. Looked up in an index of the slices, made again whenever the
    // screens are replaced.
    ArenaSlice* findSlice (juce::int64 id, StageScreen** holder = nullptr) const;

    int getStageWidth() const noexcept                      { return stageWidth; }
    int getStageHeight() const noexcept                     { return stageHeight; }
    void setStageSize (int width, int height) noexcept      { stageWidth = width; stageHeight = height; }

    juce::File getSetupFile() const                         { return setupFile; }
    void setSetupFile (const juce::File& file)              { setupFile = file; }

    // The bounds of the visible slices of unfolded screens, in Arena
    // composition pixels, with a margin of 80 on every side.
    juce::Rectangle<float> getVisibleSlicesBounds() const;

    // Puts the slices with these ids back where Arena has them.
    void resetSliceTransforms (juce::Array<juce::int64> ids);

    //==============================================================================
    // "assFile" with the setup file and the stage size; an invalid tree when
    // the setup file does not exist as a file.
    juce::ValueTree storeSetupFile() const;

    // Reads "assFile" back. A path that is not a full path of this system
    // (e.g. written on Windows) reads as no setup file.
    void restoreSetupFile (const juce::ValueTree& tree);

    // "arenaScreens" with one "screen" per screen.
    juce::ValueTree storeScreens() const;

    // Makes tree (the document's "arenaScreens") hold what storeScreens would
    // give, changing only what differs, through the undo manager. While the
    // tree holds the same screens with the same numbers of slices, only the
    // trees of slices changed since they were last stored or read are
    // written again; otherwise the tree takes the whole new content.
    void storeScreensInto (juce::ValueTree tree, juce::UndoManager* undoManager);

    // Both replace every screen, deleting the old screens and their slices.
    void restoreScreens (const juce::ValueTree& tree);

    // Replaces the screens with those of the tree, as restoreScreens does,
    // but keeps a screen (the same objects, with its slices) whose tree may
    // not have changed since it was read (mayHaveChanged tells) and still
    // holds each of its slices as the slice is: a reload after an undo reads
    // again only the screens the undo changed.
    void restoreScreens (const juce::ValueTree& tree, const std::function<bool (const juce::ValueTree&)>& mayHaveChanged);

    // The screens restoreScreens makes of the tree, each slice remembering
    // it is stored there. Only reads the tree, so it may run on any thread
    // while nothing changes the tree.
    static juce::OwnedArray<StageScreen> readScreens (const juce::ValueTree& tree);

    // Takes screens readScreens or importScreens made, as restoreScreens or
    // setScreens would.
    void adoptScreens (juce::OwnedArray<StageScreen>&& readFromTree);
    void setScreens (juce::Array<ArenaScreen> records);

    // What setScreens makes of Arena's records, and what storeScreensInto
    // then makes of an empty tree: the screens, and a new "arenaScreens"
    // tree holding them, each slice remembering it is stored there. Touches
    // nothing else, so it may run on any thread.
    struct ImportedScreens
    {
        juce::OwnedArray<StageScreen> screens;
        juce::ValueTree tree;
    };

    static ImportedScreens importScreens (const juce::Array<ArenaScreen>& records);

protected:
    static void appendScreenTrees (juce::ValueTree tree, const juce::OwnedArray<StageScreen>& from, juce::UndoManager* undoManager);

    juce::Component::SafePointer<TransformableComponent> transformerManager;
    juce::OwnedArray<StageScreen> screens;
    int stageWidth = 0, stageHeight = 0;
    float zoom = 1.0f;
    juce::File setupFile;

private:
    bool holdsTheSameSlices (const juce::ValueTree& tree) const;
    static std::unique_ptr<StageScreen> readScreen (const juce::ValueTree& screenTree);
    static bool holdsSlicesOf (const juce::ValueTree& screenTree, const StageScreen& screen);
    ArenaSlice* sliceAt (juce::int64 id, std::pair<int, int> place, StageScreen** holder) const;
    void indexSlices() const;

    // Where each slice's id was found: screen and slice index. Made again
    // when the screens are replaced (a screen's slices are made with it);
    // every hit is checked against the screens all the same.
    mutable std::unordered_map<juce::int64, std::pair<int, int>> sliceIndex;
    mutable bool sliceIndexMade = false;

    const ItemStateController* itemStates = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StageController)
};
