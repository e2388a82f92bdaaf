#pragma once

#include "app/KorvController.h"
#include "ui/stage/FlipPlayerComponent.h"
#include "ui/stage/FocalStageItem.h"
#include "ui/stage/ImageStageItem.h"
#include "ui/stage/MultiSelectionComponent.h"
#include "ui/stage/SliceStageItem.h"
#include "ui/stage/TransformerManager.h"
#include "ui/stage/ZoomableComponent.h"

#include <memory>
#include <optional>
#include <set>
#include <unordered_map>

/**
    The stage canvas: 92680 x 92680 canvas units, the stage centre at
    (46340, 46340). It holds one stage item per slice, per focal of every Look
    and for the background guide, plus a locked origin marker at the centre,
    and keeps them in step with the controller's model. Presses select,
    drags on empty canvas draw a rubber band, drags on the selection move it
    through the transformer manager; every gesture reaches the model through
    the controller. An Alt-move of focals leaves copies where they started.

    Arena slices are placed in stage pixels with the stage's top-left at the
    origin; on the canvas they are shifted by (46340 - W / 2, 46340 - H / 2).
    Focals and the guide are stored in canvas units.

    Items refer to their model objects only by id (their component id) and
    look them up whenever they need them.
*/
class StageComponent : public ZoomableComponent,
                       public juce::FileDragAndDropTarget,
                       public KorvController::Listener
{
public:
    static constexpr int canvasSize = 92680;
    static constexpr int canvasCentre = 46340;

    StageComponent();
    ~StageComponent() override;

    //==============================================================================
    // KorvController::Listener. zoomChanged also answers the viewport's hook
    // of the same name: either way the handles follow the zoom.
    void selectionChanged() override;
    void stageItemsChanged() override;
    void focalsChanged (Look* look, bool refreshOutlines) override;
    void zoomChanged() override;
    void toolsChanged() override;
    void modelChanged() override;

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void modifierKeysChanged (const juce::ModifierKeys& modifiers) override;

    /** One picture file (png, jpg or jpeg in any case) can become the guide. */
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    /** The bounds of every item, for zoom to fit; on an empty stage, the
        animation's area.
    */
    juce::Rectangle<int> getItemsBounds();

    //==============================================================================
    TransformerManager& getTransformerManager() noexcept        { return *transformerManager; }
    const juce::Array<TransformableComponent*>& getItems() const noexcept   { return items; }
    const juce::Array<FocalStageItem*>& getFocalItems() const noexcept     { return focalItems; }
    ImageStageItem* getGuideItem() const noexcept               { return guideItem; }
    StageItem* getOriginMarker() const noexcept                 { return originMarker; }
    const juce::OwnedArray<FocalStageItem>& getGhostItems() const noexcept  { return ghostItems; }
    const CoveredPartCache& getCoveredParts() const noexcept                { return coveredParts; }
    const MultiSelectionComponent& getRubberBand() const noexcept   { return rubberBand; }
    FlipPlayerComponent& getFlipPlayer() noexcept               { return flipPlayer; }

    /** The item whose component id is this id, or null. */
    TransformableComponent* findItem (juce::int64 id) const;

    /** The focals whose line to their twin is painted during a gesture. */
    juce::Array<juce::int64> getTwinLineFocals() const          { return twinLineFocals; }

    /** How many items the last refresh of the items' states looked at: all
        of them after the items or their locked, hidden or folded states
        changed, otherwise only those whose selection may have changed.
    */
    int getNumItemsLastRefreshed() const noexcept               { return itemsLastRefreshed; }

private:
    class PressEndWatcher;
    class HiddenPartsCatchUp;

    juce::Point<float> getSliceOffset() const;
    // Whether any item has an outline to show (the origin marker has none).
    bool hasItemToFrame() const;
    // The animation plays exactly while the stage has no item to show,
    // whichever way the items came or went.
    void showAnimationWhileEmpty();
    void sortItems();
    void adoptOrWait (juce::Component& item, bool visible);
    // What the model says of each item: visible, selected, locked; with
    // placeSliceItems, also where each slice's item lies. Only the items
    // whose selection may have changed, while no item was made or deleted
    // and no locked, hidden or folded state changed since the last refresh.
    void refreshItemStates (bool placeSliceItems);
    void refreshAllItemStates (bool placeSliceItems);
    void refreshSelectedItemStates (bool placeSliceItems);
    // Refreshes one item (of a focal: with its Look's id); true when it
    // shows and is selected.
    bool refreshItemState (TransformableComponent& item, juce::int64 id, bool placeSliceItems, std::optional<juce::int64> focalLookId);
    // The items change: the next refresh looks at all of them.
    void forgetItemStates() noexcept                            { itemStatesKnown = false; }
    // Places the slice's item where the slice is; false when it was there.
    bool placeSliceItem (TransformableComponent& item, const ArenaSlice& slice, juce::Point<float> offset);
    void pushSelection();
    // The arrow keys reach the selection through the transformer's widget.
    void giveSelectionTheKeys();
    void syncFocalItems();
    FocalStageItem* createFocalItem (FocalSlice& focal);
    void deleteFocalItem (FocalStageItem* item);
    void deleteItems (const juce::Array<TransformableComponent*>& gone);
    // Takes deleted items out of the selection; during a reload, which sets
    // the selection at its end, without touching the frame meanwhile.
    void dropFromSelection (const juce::Array<TransformableComponent*>& gone);
    void addItemBehindFrame (juce::Component& item, bool visible);
    // Ends the lines to the twins, repainting where they were.
    void clearTwinLines();
    void clearItems();
    // Each keeps the items of model objects that are still there, changes
    // only what changed of them, and makes or deletes the others; they return
    // the ids of the slices whose items moved.
    juce::Array<juce::int64> syncSliceItems();
    void syncGuideItem();
    void showKeptFocals (const std::set<FocalStageItem*>& kept, const juce::Array<juce::int64>& movedSlices);
    void putItemsInModelOrder();
    void updateGuideState (juce::Array<TransformableComponent*>& newSelection);
    bool isItemVisible (juce::int64 id) const;

    void onFocalTransformChanged (juce::int64 focalId, const Transform& placement);
    void onTransformStarted();
    void onTransforming (TransformerManager::TransformType type);
    void onTransformEnded();
    void onSnappingChanged (bool shouldSnap);

    void prefillCoveredParts();
    void endPressIfItsComponentIsGone();
    void abandonPress();
    void deleteGhostItems();
    bool areGhostsShown() const;
    void showGhosts (bool shouldShow);
    void updateRubberBand (const juce::MouseEvent& e);
    void selectInRubberBand();

    // Declared before the items, which use it until they are deleted.
    CoveredPartCache coveredParts;

    StageItem* originMarker = nullptr;
    ImageStageItem* guideItem = nullptr;
    juce::Array<TransformableComponent*> items;
    juce::Array<SliceStageItem*> sliceItems;
    juce::Array<FocalStageItem*> focalItems;
    // The offset from stage pixels to the canvas with which the slices'
    // items were placed; their moves go back to the model with it.
    juce::Point<float> sliceItemsOffset;
    std::unique_ptr<TransformerManager> transformerManager;
    MultiSelectionComponent rubberBand;
    FlipPlayerComponent flipPlayer;
    juce::OwnedArray<FocalStageItem> ghostItems;
    juce::Array<juce::int64> twinLineFocals;

    // Every item of the canvas, the guide's also while it is left out of items.
    juce::OwnedArray<TransformableComponent> ownedItems;

    // What the last refresh of all items' states saw: each item by id with
    // its place in items, and the flags' revision; and the selection the
    // last refresh applied. Valid until an item is made or deleted.
    struct KnownItem
    {
        TransformableComponent* item;
        int index;
    };

    std::unordered_map<juce::int64, KnownItem> itemsById;
    juce::Array<juce::int64> refreshedSelection;
    juce::uint32 refreshedFlagsRevision = 0;
    bool itemStatesKnown = false;
    int itemsLastRefreshed = 0;

    // The press that is under way started a move of the selection (rather
    // than a rubber band or a pan).
    bool pressMovesSelection = false;
    // The press under way went to the viewport to pan (a middle press).
    bool pressPans = false;
    // Set while a rebuild makes the items: they are sorted once at its end,
    // and the new ones become children only then, each in its place.
    bool sortingDeferred = false;
    // Set while a reload runs: it sets the selection once, at its end.
    bool selectionSetAtTheEnd = false;
    // The component that took the press under way. When it is deleted (a
    // focal removed or the stage rebuilt during a drag) no release follows.
    juce::Component::SafePointer<juce::Component> pressTarget;
    // The last step of the running gesture was a move.
    bool gestureIsMoving = false;
    std::unique_ptr<PressEndWatcher> pressEndWatcher;
    // Works out the covered parts of hidden focal items, a few at a time,
    // once the stage has been painted.
    std::unique_ptr<HiddenPartsCatchUp> hiddenPartsCatchUp;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StageComponent)
};
