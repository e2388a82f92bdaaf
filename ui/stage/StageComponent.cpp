#include "ui/stage/StageComponent.h"

#include "app/ItemId.h"
#include "app/Palette.h"
#include "ui/stage/StageLookup.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace
{
    float unrotatedArea (const TransformableComponent* item)
    {
        return item->getUnrotatedArea();
    }

    // The items from the back to the front, larger behind smaller; of equal
    // ones, the later in the list goes behind. Each outline is measured once,
    // not once per comparison.
    template <typename Item>
    std::vector<juce::Component*> backToFrontBySize (const juce::Array<Item*>& list)
    {
        std::vector<std::pair<float, juce::Component*>> keyed;
        keyed.reserve ((size_t) list.size());

        for (auto* item : list)
            keyed.emplace_back (unrotatedArea (item), item);

        std::stable_sort (keyed.begin(), keyed.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });

        std::vector<juce::Component*> order;
        order.reserve (keyed.size());

        for (auto it = keyed.rbegin(); it != keyed.rend(); ++it)
            order.push_back (it->second);

        return order;
    }

    // Puts the children in this order at the back of the parent; the other
    // children follow them as they were. A child that changes its place is
    // repainted whole, with what lies under it, so only those out of place
    // move: after a change of the selection, or an item made or deleted, a
    // few of thousands. Each comparison is of one child with one entry, so an
    // order that is right already costs no search.
    //
    // An item made while the sort waited is not a child yet: it is put in
    // its place at once. Moving thousands of new children one by one would
    // search the whole list for each of them.
    void putAtTheBackInOrder (juce::Component& parent, const std::vector<juce::Component*>& order)
    {
        for (size_t i = 0; i < order.size(); ++i)
        {
            if (order[i]->getParentComponent() != &parent)
            {
                parent.addChildComponent (order[i], (int) i);
                continue;
            }

            auto* atPlace = parent.getChildComponent ((int) i);

            if (atPlace != order[i])
                order[i]->toBehind (atPlace);
        }
    }

    juce::Point<float> placedCentre (const KorvantisSlice& slice)
    {
        return slice.getShape().getBounds().transformedBy (slice.getTransform().transform).getCentre();
    }

    juce::Rectangle<int> roundedBounds (juce::Rectangle<float> r)
    {
        return { juce::roundToInt (r.getX()), juce::roundToInt (r.getY()),
                 juce::roundToInt (r.getWidth()), juce::roundToInt (r.getHeight()) };
    }

    bool isAltDown()
    {
        return juce::ModifierKeys::currentModifiers.isAltDown();
    }
}

//==============================================================================
// Hears the release of every press on the transformer's draggers. A press
// that ends without a drag never reaches onTransformEnded, but it made ghosts.
class StageComponent::PressEndWatcher : public Dragger::Listener
{
public:
    explicit PressEndWatcher (StageComponent& c) : canvas (c) {}

    void dragStarted (Dragger*, const juce::MouseEvent&) override {}
    void dragging (Dragger*, const juce::MouseEvent&) override {}

    void dragEnded (const juce::MouseEvent&) override
    {
        canvas.deleteGhostItems();
        canvas.gestureIsMoving = false;
    }

private:
    StageComponent& canvas;
};

//==============================================================================
// The focal items of folded Looks are made without their covered parts (on a
// stage of many Looks, making them all was most of a rebuild). Once the stage
// has been painted, this works them out in short turns of the message thread,
// so that a Look shown later finds them made; one shown before that makes its
// own at once.
class StageComponent::HiddenPartsCatchUp : private juce::Timer
{
public:
    explicit HiddenPartsCatchUp (StageComponent& c) : canvas (c) {}

    void partsWaiting() noexcept    { pending = true; }

    void stagePainted()
    {
        if (pending && ! isTimerRunning())
            startTimer (turnInterval);
    }

private:
    static constexpr int turnInterval = 5;
    static constexpr double turnLengthMs = 3.0;

    void timerCallback() override
    {
        auto turnStart = juce::Time::getMillisecondCounterHiRes();

        for (auto* item : canvas.focalItems)
        {
            if (! item->arePartsWaiting())
                continue;

            if (juce::Time::getMillisecondCounterHiRes() - turnStart >= turnLengthMs)
                return;

            item->catchUpOnParts();
        }

        pending = false;
        stopTimer();
    }

    StageComponent& canvas;
    bool pending = false;
};

//==============================================================================
StageComponent::StageComponent()
{
    transformerManager = std::make_unique<TransformerManager>();
    auto& widget = transformerManager->widget;
    addChildComponent (widget);
    addChildComponent (rubberBand);

    setSize (canvasSize, canvasSize);
    // The stage keeps the keys itself when the frame hides or a press lands
    // on it with nothing selected; the framework would otherwise hand them
    // to the first focusable component it finds among the items, searching
    // all of them.
    setWantsKeyboardFocus (true);
    transformerManager->setStageCentre ({ canvasCentre, canvasCentre });
    transformerManager->setCanvasBounds (juce::Rectangle<int> (canvasSize, canvasSize).toFloat());

    transformerManager->onDragStarted = [this] { onTransformStarted(); };
    transformerManager->onTransforming = [this] (TransformerManager::TransformType type) { onTransforming (type); };
    transformerManager->onTransformEnded = [this] { onTransformEnded(); };
    transformerManager->onSnappingChanged = [this] (bool shouldSnap) { onSnappingChanged (shouldSnap); };

    widget.setHandleColour (Palette::white);

    flipPlayer.loadSpriteSheet();
    addChildComponent (flipPlayer);

    pressEndWatcher = std::make_unique<PressEndWatcher> (*this);
    hiddenPartsCatchUp = std::make_unique<HiddenPartsCatchUp> (*this);
    widget.getMoveDragger().listeners.add (pressEndWatcher.get());
    widget.getRotateDragger().listeners.add (pressEndWatcher.get());

    for (int i = 0; i < TransformerWidget::numHandleDraggers; ++i)
        widget.getHandleDragger (i).listeners.add (pressEndWatcher.get());

    resized();
}

StageComponent::~StageComponent()
{
    auto& widget = transformerManager->widget;
    widget.getMoveDragger().listeners.remove (pressEndWatcher.get());
    widget.getRotateDragger().listeners.remove (pressEndWatcher.get());

    for (int i = 0; i < TransformerWidget::numHandleDraggers; ++i)
        widget.getHandleDragger (i).listeners.remove (pressEndWatcher.get());

    deleteGhostItems();
    clearItems();

    if (controller != nullptr)
        controller->removeListener (this);
}

juce::Point<float> StageComponent::getSliceOffset() const
{
    if (controller == nullptr)
        return {};

    return { (float) (canvasCentre - controller->getStageWidth() / 2),
             (float) (canvasCentre - controller->getStageHeight() / 2) };
}

TransformableComponent* StageComponent::findItem (juce::int64 id) const
{
    auto idText = itemIdToText (id);

    for (auto* item : items)
        if (item->getComponentID() == idText)
            return item;

    return nullptr;
}

//==============================================================================
// A reload of the model (an undo, a redo, a changed setup) mostly leaves most
// of the stage as it was: the items of slices, focals and the guide that are
// still there are kept, and only what changed of them is changed, so only
// that is painted again. Items find their model objects by id.
void StageComponent::modelChanged()
{
    if (controller == nullptr)
        return;

    controller->setTransformerManager (transformerManager.get());
    forgetItemStates();

    if (originMarker == nullptr)
    {
        originMarker = new StageItem();
        ownedItems.add (originMarker);
        originMarker->setRectangleOutline ({ (float) canvasCentre, (float) canvasCentre, 0.0f, 0.0f });
        addItemBehindFrame (*originMarker, true);
        originMarker->setLocked (true);
    }

    {
        // Each of these steps sorts the items when it runs on its own; here
        // they are sorted once, when all are in place: a sort measures every
        // one of thousands of items.
        const juce::ScopedValueSetter<bool> oneSortAtTheEnd (sortingDeferred, true);
        const juce::ScopedValueSetter<bool> selectionAtTheEnd (selectionSetAtTheEnd, true);
        syncGuideItem();
        auto movedSlices = syncSliceItems();

        // Items made now show their focals already.
        std::set<FocalStageItem*> kept (focalItems.begin(), focalItems.end());
        prefillCoveredParts();
        syncFocalItems();
        showKeptFocals (kept, movedSlices);
        putItemsInModelOrder();

        // The parts of focals that are gone are forgotten, only when some
        // went: walking thousands of parts at every reload costs a frame.
        if (focalItems.size() != (int) kept.size() || ! std::all_of (focalItems.begin(), focalItems.end(),
                                                                     [&kept] (FocalStageItem* i) { return kept.count (i) > 0; }))
        {
            std::set<juce::int64> shown;

            for (auto* item : focalItems)
                shown.insert (itemIdFromText (item->getComponentID()));

            coveredParts.forgetFocalsOtherThan (shown);
        }

        // The slices' items were placed as they were synced.
        refreshItemStates (false);
        stageItemsChanged();
    }

    sortItems();
    resized();
    showAnimationWhileEmpty();
    endPressIfItsComponentIsGone();
}

void StageComponent::putItemsInModelOrder()
{
    // The origin marker, the guide, the slices and the focals, each in the
    // model's order; a locked guide stays out (see updateGuideState).
    juce::Array<TransformableComponent*> ordered;
    ordered.ensureStorageAllocated (items.size() + sliceItems.size() + focalItems.size() + 2);
    ordered.add (originMarker);

    if (guideItem != nullptr && (items.contains (guideItem) || ! controller->isLocked (guideItem->getComponentID())))
        ordered.add (guideItem);

    ordered.addArray (sliceItems);

    std::map<juce::int64, FocalStageItem*> focalItemsById;

    for (auto* item : focalItems)
        focalItemsById.emplace (itemIdFromText (item->getComponentID()), item);

    juce::Array<FocalStageItem*> orderedFocals;

    for (auto* look : controller->getLooks())
        for (auto* focal : look->getFocals())
            if (auto found = focalItemsById.find (focal->getUid()); found != focalItemsById.end() && found->second != nullptr)
            {
                orderedFocals.add (found->second);
                found->second = nullptr;
            }

    focalItems = orderedFocals;

    for (auto* item : focalItems)
        ordered.add (item);

    items = ordered;
    forgetItemStates();
}

void StageComponent::syncGuideItem()
{
    auto* guide = controller->getGuide();

    if (guideItem != nullptr && (guide == nullptr || guideItem->getComponentID() != itemIdToText (guide->getUid())))
    {
        auto* gone = guideItem;
        controller->removeListener (gone);
        guideItem = nullptr;
        deleteItems ({ gone });
    }

    if (guide == nullptr)
        return;

    if (guideItem == nullptr)
    {
        guideItem = new ImageStageItem();
        ownedItems.add (guideItem);
        guideItem->setComponentID (itemIdToText (guide->getUid()));
        controller->addListener (guideItem);

        auto guideId = guide->getUid();
        guideItem->onTransformChanged = [this, guideId] (Transform placement)
        {
            if (controller == nullptr)
                return;

            if (auto* current = controller->getGuide(); current != nullptr && current->getUid() == guideId)
                current->setTransform (placement);
        };

        addItemBehindFrame (*guideItem, true);
        items.add (guideItem);
        forgetItemStates();
    }

    // A guide read again takes the same picture (see BackgroundSlice).
    if (guideItem->getImage() != guide->getImage())
        guideItem->setImage (guide->getImage());

    if (! guideItem->isPlacedAs (guide->getShape(), guide->getTransform()))
        guideItem->setOutline (guide->getShape(), guide->getTransform());
}

bool StageComponent::placeSliceItem (TransformableComponent& item, const ArenaSlice& slice, juce::Point<float> offset)
{
    auto placement = slice.getTransform();
    placement.transform = placement.transform.translated (offset);

    if (item.isPlacedAs (slice.getShape(), placement))
        return false;

    item.setOutline (slice.getShape(), slice.getTransform());
    item.translateInParent (offset);
    item.commitGesture();
    return true;
}

juce::Array<juce::int64> StageComponent::syncSliceItems()
{
    // The placements go back to stage pixels with the offset they were
    // placed with; every change of the stage size comes with a reload.
    auto offset = getSliceOffset();
    sliceItemsOffset = offset;

    std::unordered_map<juce::int64, SliceStageItem*> previous;

    for (auto* item : sliceItems)
        previous.emplace (itemIdFromText (item->getComponentID()), item);

    juce::Array<SliceStageItem*> synced;
    juce::Array<juce::int64> moved;

    for (auto* screen : controller->getScreens())
    {
        for (auto* slice : screen->slices)
        {
            auto sliceId = slice->getUid();
            SliceStageItem* item = nullptr;

            if (auto found = previous.find (sliceId); found != previous.end() && found->second != nullptr)
            {
                item = found->second;
                found->second = nullptr;

                if (item->getName() != slice->getName())
                {
                    item->setName (slice->getName());
                    item->repaint();
                }

                if (placeSliceItem (*item, *slice, offset))
                    moved.add (sliceId);
            }
            else
            {
                item = new SliceStageItem();
                ownedItems.add (item);
                item->setName (slice->getName());
                item->setComponentID (itemIdToText (sliceId));
                placeSliceItem (*item, *slice, offset);

                item->onTransformChanged = [this, sliceId] (Transform placement)
                {
                    if (controller == nullptr)
                        return;

                    if (auto* target = StageLookup::findSlice (*controller, sliceId))
                    {
                        placement.transform = placement.transform.translated (-sliceItemsOffset.x, -sliceItemsOffset.y);
                        target->setTransform (placement);
                    }
                };

                adoptOrWait (*item, true);
                moved.add (sliceId);
            }

            synced.add (item);
        }
    }

    juce::Array<TransformableComponent*> gone;

    for (auto& entry : previous)
        if (entry.second != nullptr)
            gone.add (entry.second);

    sliceItems = synced;
    deleteItems (gone);
    return moved;
}

void StageComponent::showKeptFocals (const std::set<FocalStageItem*>& kept, const juce::Array<juce::int64>& movedSlices)
{
    std::set<juce::int64> moved (movedSlices.begin(), movedSlices.end());
    std::unordered_map<juce::int64, FocalStageItem*> itemsById;

    for (auto* item : focalItems)
        if (kept.count (item) > 0)
            itemsById.emplace (itemIdFromText (item->getComponentID()), item);

    for (auto* look : controller->getLooks())
    {
        for (auto* focal : look->getFocals())
        {
            auto found = itemsById.find (focal->getUid());

            if (found == itemsById.end())
                continue;

            auto* item = found->second;

            // A Look read again has new focal objects.
            focal->setStageItem (item);

            auto changed = item->showFocal (*focal);

            // The covered parts follow the focal and the slices it covers.
            auto coversMoved = std::any_of (focal->coveredIds.begin(), focal->coveredIds.end(),
                                            [&] (juce::int64 id) { return moved.count (id) > 0; });

            if (changed)
                item->focalPropertiesChanged (focal);
            else if (coversMoved)
                item->slicesMoved (*focal, moved);
        }
    }
}

void StageComponent::deleteItems (const juce::Array<TransformableComponent*>& gone)
{
    if (gone.isEmpty())
        return;

    for (auto* item : gone)
    {
        item->onSelectionChanged = nullptr;
        item->onTransformChanged = nullptr;
        items.removeAllInstancesOf (item);
    }

    forgetItemStates();

    dropFromSelection (gone);

    // Removing a child that shows asks the window system whether the window
    // is minimised: hidden first, they go without a round trip each.
    for (auto* item : gone)
    {
        item->setVisible (false);
        ownedItems.removeObject (item);
    }
}

void StageComponent::dropFromSelection (const juce::Array<TransformableComponent*>& gone)
{
    if (selectionSetAtTheEnd)
        transformerManager->forgetItems (gone);
    else
        transformerManager->removeItems (gone);
}

void StageComponent::addItemBehindFrame (juce::Component& item, bool visible)
{
    // The frame stays in front: added above it, an item would bring it to
    // the front again, which repaints the whole stage it covers.
    addChildComponent (item, getIndexOfChildComponent (&transformerManager->widget));
    item.setVisible (visible);
}

void StageComponent::prefillCoveredParts()
{
    // The focal items about to be made each intersect their outline with
    // every slice they cover, one after another; the parts are worked out
    // here all at once, from the placements the items will take.
    std::unordered_map<juce::int64, const ArenaSlice*> slices;

    for (auto* screen : controller->getScreens())
        for (auto* slice : screen->slices)
            slices.emplace (slice->getUid(), slice);

    std::unordered_set<juce::int64> hasItem;

    for (auto* item : focalItems)
        hasItem.insert (itemIdFromText (item->getComponentID()));

    std::vector<CoveredPartCache::Request> requests;

    for (auto* look : controller->getLooks())
    {
        // A folded Look's items are hidden: their parts wait until shown.
        if (controller->isFolded (look->getUid()))
            continue;

        for (auto* focal : look->getFocals())
        {
            if (focal->coveredIds.isEmpty() || hasItem.count (focal->getUid()) > 0)
                continue;

            // As the item's outline takes it: a placement that cannot be
            // given to a component is left out.
            auto placement = focal->getTransform();
            auto placed = placement.isInvertible();
            auto toItem = FocalStageItem::stageToItem (focal->getShape(), placed ? placement.transform : juce::AffineTransform(),
                                                       placed ? placement.rotation : 0.0f,
                                                       controller->getStageWidth(), controller->getStageHeight());

            for (auto id : focal->coveredIds)
                if (auto found = slices.find (id); found != slices.end())
                    requests.push_back ({ focal->getUid(), id, FocalStageItem::slicePartInItem (*found->second, toItem), focal->getShape() });
        }
    }

    coveredParts.prefill (std::move (requests));
}

//==============================================================================
void StageComponent::syncFocalItems()
{
    if (controller == nullptr)
        return;

    // By id: a stage of many Looks has hundreds of focals on every reload.
    std::unordered_set<juce::int64> existing, met;

    for (auto* item : focalItems)
        existing.insert (itemIdFromText (item->getComponentID()));

    for (auto* look : controller->getLooks())
    {
        for (auto* focal : look->getFocals())
        {
            met.insert (focal->getUid());

            if (existing.count (focal->getUid()) > 0)
                continue;

            auto* item = createFocalItem (*focal);
            item->setVisible (! controller->isFolded (look->getUid()));
        }
    }

    for (int i = focalItems.size(); --i >= 0;)
    {
        auto* item = focalItems.getUnchecked (i);

        if (met.count (itemIdFromText (item->getComponentID())) == 0)
            deleteFocalItem (item);
    }

    sortItems();
    resized();
    endPressIfItsComponentIsGone();
}

FocalStageItem* StageComponent::createFocalItem (FocalSlice& focal)
{
    auto* item = new FocalStageItem();
    ownedItems.add (item);
    item->setCoveredParts (&coveredParts);
    item->setPartsWaitWhileHidden (true);
    item->onPartsWaiting = [this] { hiddenPartsCatchUp->partsWaiting(); };
    focal.setStageItem (item);

    item->setName (focal.getName());
    item->setComponentID (itemIdToText (focal.getUid()));

    auto focalId = focal.getUid();
    item->onSelectionChanged = [this, focalId] (bool isNowSelected)
    {
        if (controller == nullptr)
            return;

        if (auto* target = StageLookup::findFocal (*controller, focalId))
            target->setSelected (isNowSelected);
    };

    if (auto* twin = focal.getTwinFocal())
        item->setSelected (twin->isSelected());

    item->setOutline (focal.getShape(), focal.getTransform());
    item->onTransformChanged = [this, focalId] (Transform placement) { onFocalTransformChanged (focalId, placement); };

    items.add (item);
    focalItems.add (item);
    forgetItemStates();
    controller->addListener (item);
    item->focalPropertiesChanged (&focal);
    adoptOrWait (*item, false);
    return item;
}

void StageComponent::deleteFocalItem (FocalStageItem* item)
{
    if (controller != nullptr)
    {
        controller->removeListener (item);

        // The focal is normally gone already; one that is not must not keep pointing here.
        if (auto* focal = StageLookup::findFocal (*controller, itemIdFromText (item->getComponentID()));
            focal != nullptr && focal->getStageItem() == item)
            focal->setStageItem (nullptr);
    }

    items.removeAllInstancesOf (item);
    forgetItemStates();
    item->onSelectionChanged = nullptr;
    item->onTransformChanged = nullptr;
    item->setSelected (false);
    dropFromSelection ({ item });
    focalItems.removeAllInstancesOf (item);
    ownedItems.removeObject (item);
}

void StageComponent::clearItems()
{
    for (auto* item : ownedItems)
    {
        item->onSelectionChanged = nullptr;
        item->onTransformChanged = nullptr;
    }

    transformerManager->clearSelection();

    if (guideItem != nullptr && controller != nullptr)
        controller->removeListener (guideItem);

    guideItem = nullptr;

    for (auto* item : focalItems)
    {
        if (controller == nullptr)
            continue;

        controller->removeListener (item);

        if (auto* focal = StageLookup::findFocal (*controller, itemIdFromText (item->getComponentID()));
            focal != nullptr && focal->getStageItem() == item)
            focal->setStageItem (nullptr);
    }

    focalItems.clear();
    sliceItems.clear();
    twinLineFocals.clear();
    items.clear();
    forgetItemStates();
    originMarker = nullptr;

    // Removing a child that shows asks the window system whether the window
    // is minimised, and so does every part of a focal: hidden first,
    // thousands of items go without a round trip each.
    for (auto* item : ownedItems)
        item->setVisible (false);

    // From the last to the first.
    ownedItems.clear (true);
}

//==============================================================================
bool StageComponent::isItemVisible (juce::int64 id) const
{
    return ! controller->isHidden (id);
}

void StageComponent::selectionChanged()
{
    refreshItemStates (true);
}

void StageComponent::refreshItemStates (bool placeSliceItems)
{
    if (controller == nullptr)
        return;

    // A click changes the selection of one or two items of thousands: only
    // those are looked at, unless the items or their other states changed.
    if (itemStatesKnown && refreshedFlagsRevision == controller->getFlagsRevision())
        refreshSelectedItemStates (placeSliceItems);
    else
        refreshAllItemStates (placeSliceItems);

    refreshedSelection = controller->getSelectedIds();
    sortItems();
    // A guide locked or unlocked leaves or joins the items.
    showAnimationWhileEmpty();
}

void StageComponent::refreshAllItemStates (bool placeSliceItems)
{
    // The slices are found in the controller's index of them, kept until the
    // screens are replaced; the focals' Looks here, a few hundred.
    std::unordered_map<juce::int64, juce::int64> focalLooks;
    focalLooks.reserve ((size_t) focalItems.size());

    for (auto* look : controller->getLooks())
        for (auto* focal : look->getFocals())
            focalLooks.emplace (focal->getUid(), look->getUid());

    juce::Array<TransformableComponent*> newSelection;
    itemsById.clear();
    itemsById.reserve ((size_t) items.size());

    for (int i = 0; i < items.size(); ++i)
    {
        auto* item = items.getUnchecked (i);

        if (item == originMarker)
            continue;

        auto id = itemIdFromText (item->getComponentID());
        itemsById.emplace (id, KnownItem { item, i });
        auto look = focalLooks.find (id);

        if (refreshItemState (*item, id, placeSliceItems, look != focalLooks.end() ? std::optional (look->second) : std::nullopt))
            newSelection.add (item);
    }

    itemsLastRefreshed = items.size();
    refreshedFlagsRevision = controller->getFlagsRevision();
    itemStatesKnown = true;

    // Forgets the states again when the guide joins or leaves the items.
    updateGuideState (newSelection);
    transformerManager->setSelection (items, newSelection);
}

void StageComponent::refreshSelectedItemStates (bool placeSliceItems)
{
    // The items selected before and now: no other's selection changed.
    auto selected = controller->getSelectedIds();
    std::set<int> changed;

    for (auto& ids : { refreshedSelection, selected })
        for (auto id : ids)
            if (auto found = itemsById.find (id); found != itemsById.end())
                changed.insert (found->second.index);

    // The others selected stay so; the selection keeps the items' order.
    for (auto* item : transformerManager->getSelectedItems())
        if (auto found = itemsById.find (itemIdFromText (item->getComponentID())); found != itemsById.end())
            changed.insert (found->second.index);

    juce::Array<TransformableComponent*> newSelection;

    for (auto index : changed)
    {
        auto* item = items[index];

        if (item == nullptr || item == originMarker)
            continue;

        auto id = itemIdFromText (item->getComponentID());
        Look* look = nullptr;
        auto isFocal = StageLookup::findFocal (*controller, id, &look) != nullptr && look != nullptr;

        if (refreshItemState (*item, id, placeSliceItems, isFocal ? std::optional (look->getUid()) : std::nullopt))
            newSelection.add (item);
    }

    itemsLastRefreshed = (int) changed.size();
    updateGuideState (newSelection);
    transformerManager->setSelection (items, newSelection);
}

bool StageComponent::refreshItemState (TransformableComponent& item, juce::int64 id, bool placeSliceItems, std::optional<juce::int64> focalLookId)
{
    auto visible = isItemVisible (id);
    StageScreen* screen = nullptr;

    if (auto* slice = controller->findSlice (id, &screen))
    {
        if (placeSliceItems)
            placeSliceItem (item, *slice, getSliceOffset());

        visible = visible && ! controller->isFolded (screen->getId());
    }
    else if (focalLookId.has_value())
    {
        visible = visible && ! controller->isFolded (*focalLookId);
    }

    item.setVisible (visible);
    item.setLocked (controller->isLocked (id));
    return visible && controller->isSelected (id);
}

void StageComponent::updateGuideState (juce::Array<TransformableComponent*>& newSelection)
{
    auto* guide = controller->getGuide();

    if (guideItem == nullptr || guide == nullptr)
        return;

    auto guideId = guide->getUid();
    auto locked = controller->isLocked (guideId);
    guideItem->setLocked (locked);
    guideItem->setVisible (! controller->isHidden (guideId));

    // A locked guide can be neither picked, caught by the band, snapped to nor framed.
    // Joining or leaving the items moves the others in the list.
    if (locked)
    {
        newSelection.removeAllInstancesOf (guideItem);

        if (items.removeAllInstancesOf (guideItem) > 0)
            forgetItemStates();

        guideItem->setInterceptsMouseClicks (false, false);
    }
    else
    {
        if (items.addIfNotAlreadyThere (guideItem))
            forgetItemStates();

        guideItem->setInterceptsMouseClicks (true, true);
    }
}

void StageComponent::focalsChanged (Look* look, bool refreshOutlines)
{
    syncFocalItems();
    showAnimationWhileEmpty();

    if (! refreshOutlines || look == nullptr || controller == nullptr)
        return;

    if (look->hasPreset())
        for (auto* focal : look->getFocals())
            if (auto* item = findItem (focal->getUid()))
                item->setOutline (focal->getShape(), focal->getTransform());

    juce::Array<FocalSlice*> focals;

    for (auto* focal : look->getFocals())
        focals.add (focal);

    controller->changeFocalCoverage (focals, true);
    controller->notifySelectionChanged();
}

void StageComponent::stageItemsChanged()
{
    if (guideItem == nullptr || controller == nullptr)
        return;

    if (auto* guide = controller->getGuide())
        guideItem->setAlpha ((float) juce::jlimit (0, 255, juce::roundToInt (guide->getOpacity() * 255.0f)) / 255.0f);
}

void StageComponent::zoomChanged()
{
    transformerManager->widget.update();
}

void StageComponent::toolsChanged()
{
    if (controller == nullptr)
        return;

    transformerManager->setSnapping (controller->isSnapping());
    transformerManager->setKeepProportions (controller->isKeepProportions());
}

void StageComponent::onSnappingChanged (bool shouldSnap)
{
    if (controller != nullptr)
        controller->setSnapping (shouldSnap);
}

void StageComponent::modifierKeysChanged (const juce::ModifierKeys&)
{
    showGhosts (isAltDown() && gestureIsMoving);

    if (controller != nullptr)
        controller->fireToolsChanged();
}

void StageComponent::pushSelection()
{
    if (controller == nullptr)
        return;

    juce::Array<juce::int64> ids;

    for (auto* item : transformerManager->getSelectedItems())
        ids.add (itemIdFromText (item->getComponentID()));

    controller->setSelection (ids, true, true);
}

//==============================================================================
void StageComponent::mouseDown (const juce::MouseEvent& e)
{
    pressMovesSelection = false;
    pressPans = e.mods.isMiddleButtonDown();

    if (pressPans)
    {
        // The viewport pans.
        if (auto* parent = getParentComponent())
            parent->mouseDown (e.getEventRelativeTo (parent));

        return;
    }

    pressTarget = e.originalComponent;
    auto local = e.getEventRelativeTo (this);
    transformerManager->selectAt (items, local);

    if (transformerManager->getSelectedItems().isEmpty())
    {
        updateRubberBand (local);
        rubberBand.setVisible (true);
    }
    else
    {
        pressMovesSelection = true;
        transformerManager->widget.startMoveDrag (local);
    }

    pushSelection();
    giveSelectionTheKeys();
}

void StageComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (pressPans)
    {
        if (auto* parent = getParentComponent())
            parent->mouseDrag (e.getEventRelativeTo (parent));

        return;
    }

    auto local = e.getEventRelativeTo (this);

    if (! rubberBand.isVisible())
    {
        if (pressMovesSelection && ! transformerManager->getSelectedItems().isEmpty())
            transformerManager->widget.continueMoveDrag (local);

        return;
    }

    updateRubberBand (local);
    selectInRubberBand();
}

void StageComponent::mouseUp (const juce::MouseEvent& e)
{
    // A press ends the way it began, whatever the space bar did meanwhile:
    // only a press the viewport took for a pan ends there. Pan mode turned
    // on during a move or a rubber band leaves them to end here.
    if (pressPans)
    {
        pressPans = false;

        // The viewport ends its pan.
        if (auto* parent = getParentComponent())
            parent->mouseUp (e.getEventRelativeTo (parent));

        pressMovesSelection = false;

        if (controller != nullptr)
            controller->setPanMode (false);

        return;
    }

    auto local = e.getEventRelativeTo (this);

    // Only a press that started a move ends one: a rubber band never does,
    // nor a press held still, however long (a click, as on the frame).
    // A move whose items were deleted meanwhile still ends, so the frame
    // does not stay in its dragging state.
    if (pressMovesSelection && local.source.hasMovedSignificantlySincePressed())
        transformerManager->widget.endMoveDrag (local);

    pressMovesSelection = false;
    rubberBand.setVisible (false);
    sortItems();

    // A press that ended without a gesture made ghosts it never used.
    deleteGhostItems();
    gestureIsMoving = false;

    if (controller != nullptr)
        controller->commit();

    // A rubber band may have caught what the press alone did not.
    giveSelectionTheKeys();
}

void StageComponent::giveSelectionTheKeys()
{
    // Only a press on the stage takes the keyboard focus: a selection made
    // in a list, or an entry typed in the inspector, leaves it where it is.
    auto& widget = transformerManager->widget;

    if (widget.isShowing())
        widget.grabKeyboardFocus();
}

void StageComponent::endPressIfItsComponentIsGone()
{
    auto pressUnderWay = pressMovesSelection || rubberBand.isVisible();

    if (! pressUnderWay || pressTarget != nullptr)
        return;

    // Ended once the edit that deleted the component has finished, so the
    // end of the move becomes an undo step of its own.
    juce::Component::SafePointer<StageComponent> safeThis (this);
    juce::MessageManager::callAsync ([safeThis]
    {
        if (safeThis != nullptr)
            safeThis->abandonPress();
    });
}

void StageComponent::abandonPress()
{
    // A new press may have begun meanwhile.
    if (pressTarget != nullptr)
        return;

    if (pressMovesSelection)
    {
        pressMovesSelection = false;
        transformerManager->widget.abandonDrag();
        transformerManager->commitGesture();

        // The ghosts go without copies: the drop never happened.
        showGhosts (false);
        onTransformEnded();
    }

    if (rubberBand.isVisible())
    {
        rubberBand.setVisible (false);

        if (controller != nullptr)
            controller->commit();
    }
}

void StageComponent::updateRubberBand (const juce::MouseEvent& local)
{
    rubberBand.setBounds (juce::Rectangle<int> (local.getMouseDownPosition(), local.getPosition()));
}

void StageComponent::selectInRubberBand()
{
    // The origin marker is only a snap target: a band over the stage centre
    // would otherwise select it and lock the whole selection.
    juce::Array<TransformableComponent*> caught;
    auto band = rubberBand.getBounds();

    for (auto* item : items)
        if (item != originMarker && item->isVisible() && item->intersectsRectangle (band))
            caught.add (item);

    transformerManager->setSelection (items, caught);
    pushSelection();
}

//==============================================================================
void StageComponent::onTransformStarted()
{
    deleteGhostItems();
    gestureIsMoving = false;

    for (auto* selected : transformerManager->getSelectedItems())
    {
        if (! focalItems.contains (dynamic_cast<FocalStageItem*> (selected)))
            continue;

        auto* ghost = ghostItems.add (new FocalStageItem());
        ghost->setInterceptsMouseClicks (false, false);
        ghost->setOutline (selected->getOutline(), { selected->getTransform(), selected->getRotation() });
        ghost->setComponentID (selected->getComponentID());
        addChildComponent (ghost);
        transformerManager->addItem (ghost);
    }

    if (controller != nullptr)
        controller->itemsMoved = false;
}

void StageComponent::onTransforming (TransformerManager::TransformType type)
{
    // Only a drag of the frame moves copies: nudges, typed entries, scaling
    // and rotating never do.
    gestureIsMoving = type == TransformerManager::TransformType::move && transformerManager->widget.isDraggingNow();

    auto shouldShowGhosts = gestureIsMoving && isAltDown();
    showGhosts (shouldShowGhosts);

    if (shouldShowGhosts)
        twinLineFocals.clear();

    if (controller != nullptr)
        controller->stageItemsMoving();
}

void StageComponent::onTransformEnded()
{
    // Copies are made only when this gesture showed its own ghosts: an Alt-move.
    if (controller != nullptr && isAltDown() && areGhostsShown())
    {
        juce::Array<TransformableComponent*> ghosts;

        for (auto* ghost : ghostItems)
            ghosts.add (ghost);

        controller->duplicateFocals (ghosts);
    }

    deleteGhostItems();
    gestureIsMoving = false;
    sortItems();

    if (controller != nullptr && controller->itemsMoved)
        controller->finishMoveStageItems();

    // Only the lines to the twins go: the items repaint what they changed
    // themselves, and a click that selects repaints no more than that.
    clearTwinLines();
}

void StageComponent::clearTwinLines()
{
    if (twinLineFocals.isEmpty())
        return;

    juce::Rectangle<float> area;
    auto allFound = controller != nullptr, first = true;

    for (auto id : twinLineFocals)
    {
        auto* focal = controller != nullptr ? StageLookup::findFocal (*controller, id) : nullptr;
        auto* twin = focal != nullptr ? focal->getTwinFocal() : nullptr;

        if (twin == nullptr)
        {
            allFound = false;
            break;
        }

        auto line = juce::Rectangle<float> (placedCentre (*focal), placedCentre (*twin));
        area = first ? line : area.getUnion (line);
        first = false;
    }

    twinLineFocals.clear();

    // A line whose ends are gone is somewhere: everything is painted again.
    if (allFound)
        repaint (area.expanded (2.0f).getSmallestIntegerContainer());
    else
        repaint();
}

void StageComponent::onFocalTransformChanged (juce::int64 focalId, const Transform& placement)
{
    if (controller == nullptr)
        return;

    auto* focal = StageLookup::findFocal (*controller, focalId);

    if (focal == nullptr)
        return;

    focal->setTransform (placement);

    auto* twin = focal->getTwinFocal();

    if (twin == nullptr)
        return;

    twinLineFocals.addIfNotAlreadyThere (focalId);
    auto* twinItem = twin->getStageItem();

    if (twinItem != nullptr)
        transformerManager->removeItem (twinItem);

    repaint();

    // While Alt shows the ghosts the twins stay where they were.
    if (areGhostsShown())
        return;

    // When both twins are in the gesture, each goes where the gesture takes
    // it: a mirrored placement would undo the partner's own move.
    if (twinItem != nullptr && transformerManager->getSelectedItems().contains (twinItem))
        return;

    KorvController::placeAsTwin (*twin, *focal);

    if (twinItem != nullptr)
    {
        twinItem->setOutline (twin->getShape(), twin->getTransform());

        if (auto* twinFocalItem = dynamic_cast<FocalStageItem*> (twinItem))
            twinFocalItem->focalPropertiesChanged (twin);
    }
}

void StageComponent::deleteGhostItems()
{
    for (auto* ghost : ghostItems)
        transformerManager->removeItem (ghost);

    ghostItems.clear (true);
}

bool StageComponent::areGhostsShown() const
{
    for (auto* ghost : ghostItems)
        if (ghost->isVisible())
            return true;

    return false;
}

void StageComponent::showGhosts (bool shouldShow)
{
    for (auto* ghost : ghostItems)
        ghost->setVisible (shouldShow);
}

//==============================================================================
void StageComponent::adoptOrWait (juce::Component& item, bool visible)
{
    // While a sort waits, the item becomes a child when the sort puts it in
    // its place (a reload makes thousands at once).
    if (sortingDeferred)
        item.setVisible (visible);
    else
        addItemBehindFrame (item, visible);
}

void StageComponent::sortItems()
{
    if (sortingDeferred)
        return;

    // The guide and the selected items lie in front of the others, behind
    // the widget. The widget covers the whole stage: it stays in front, and
    // whatever was put over it goes behind it, each repainting only itself.
    juce::Array<juce::Component*> lifted;

    if (guideItem != nullptr)
        lifted.add (guideItem);

    for (auto* selected : transformerManager->getSelectedItems())
        lifted.add (selected);

    auto& widget = transformerManager->widget;

    for (auto above = getIndexOfChildComponent (&widget) + 1; above > 0 && above < getNumChildComponents(); ++above)
        getChildComponent (above)->toBehind (&widget);

    // Lifted first, so that the others keep their places around them.
    for (auto* item : lifted)
    {
        if (item->getParentComponent() == this)
            item->toBehind (&widget);
        else
            addChildComponent (item, getIndexOfChildComponent (&widget));
    }

    // Sorted at every selection change: which item is lifted or a focal is
    // looked up in sets, not by searching the lists for each of thousands.
    const std::unordered_set<const juce::Component*> isLifted (lifted.begin(), lifted.end());
    const std::unordered_set<const juce::Component*> isFocal (focalItems.begin(), focalItems.end());
    juce::Array<FocalStageItem*> focals;
    juce::Array<TransformableComponent*> others;
    others.ensureStorageAllocated (items.size());

    for (auto* focal : focalItems)
        if (isLifted.count (focal) == 0)
            focals.add (focal);

    for (auto* item : items)
        if (isLifted.count (item) == 0 && isFocal.count (item) == 0)
            others.add (item);

    // Every focal lies over every other item.
    auto order = backToFrontBySize (others);
    const auto focalOrder = backToFrontBySize (focals);
    order.insert (order.end(), focalOrder.begin(), focalOrder.end());

    putAtTheBackInOrder (*this, order);
}

void StageComponent::paint (juce::Graphics& g)
{
    hiddenPartsCatchUp->stagePainted();
    g.fillAll (Palette::background);

    // The frame as four strips: the renderer fills each one straight into the
    // visible area, whereas a rectangle outline under the zoom is rasterised
    // over the whole scaled canvas, which is far larger than the window.
    g.setColour (Palette::accent);
    auto frame = getLocalBounds().toFloat();

    for (auto strip : { frame.removeFromTop (1.0f), frame.removeFromBottom (1.0f),
                        frame.removeFromLeft (1.0f), frame.removeFromRight (1.0f) })
        g.fillRect (strip);

    // The cross through the centre as two strips, for the same reason: a
    // line is stroked as a path over its whole length under the zoom.
    auto middleX = (float) (getWidth() / 2), middleY = (float) (getHeight() / 2);
    g.setColour (Palette::white);
    g.fillRect (juce::Rectangle<float> (middleX - 0.5f, 0.0f, 1.0f, (float) getHeight()));
    g.fillRect (juce::Rectangle<float> (0.0f, middleY - 0.5f, (float) getWidth(), 1.0f));

    if (controller == nullptr || twinLineFocals.isEmpty())
        return;

    g.setColour (Palette::white.withAlpha ((juce::uint8) 0xa8));

    for (auto id : twinLineFocals)
    {
        auto* focal = StageLookup::findFocal (*controller, id);

        if (focal == nullptr)
            continue;

        auto* twin = focal->getTwinFocal();
        auto* item = focal->getStageItem();

        if (twin != nullptr && item != nullptr && item->isVisible())
            g.drawLine ({ placedCentre (*focal), placedCentre (*twin) }, 1.0f);
    }
}

void StageComponent::resized()
{
    auto& widget = transformerManager->widget;
    widget.setBoundsRelative (0.0f, 0.0f, 1.0f, 1.0f);
    widget.update();
    flipPlayer.setCentreRelative (0.5f, 0.5f);
}

//==============================================================================
juce::Rectangle<int> StageComponent::getItemsBounds()
{
    showAnimationWhileEmpty();

    if (flipPlayer.isVisible())
        return flipPlayer.getBounds().expanded (3000);

    juce::Rectangle<int> all;

    for (auto* item : items)
        if (auto bounds = roundedBounds (item->getTransformedOutline().getBounds()); ! bounds.isEmpty())
            all = all.isEmpty() ? bounds : all.getUnion (bounds);

    return all;
}

bool StageComponent::hasItemToFrame() const
{
    return std::any_of (items.begin(), items.end(), [] (TransformableComponent* item)
    {
        return ! roundedBounds (item->getTransformedOutline().getBounds()).isEmpty();
    });
}

void StageComponent::showAnimationWhileEmpty()
{
    const auto empty = ! hasItemToFrame();

    if (flipPlayer.isVisible() == empty && flipPlayer.isPlaying() == empty)
        return;

    flipPlayer.setVisible (empty);

    if (empty)
        flipPlayer.start();
    else
        flipPlayer.stop();
}

bool StageComponent::isInterestedInFileDrag (const juce::StringArray& files)
{
    if (files.size() != 1 || ! juce::File::isAbsolutePath (files[0]))
        return false;

    juce::File file (files[0]);

    if (file.isDirectory())
        return false;

    auto extension = file.getFileExtension();

    for (auto* accepted : { ".jpeg", ".jpg", ".png" })
        if (extension.equalsIgnoreCase (accepted))
            return true;

    return false;
}

void StageComponent::filesDropped (const juce::StringArray& files, int, int)
{
    if (controller != nullptr && isInterestedInFileDrag (files))
        controller->setGuideImage (juce::File (files[0]));
}
