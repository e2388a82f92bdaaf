/*
 * A stage item for one focal: it paints a checkerboard, a circle and two flip arrows clipped to
 * its outline, and holds one CoveredButton per slice the focal covers. showFocal and focalsChanged
 * bring its name, flip and outline in line with the model. focalPropertiesChanged and slicesMoved
 * redo the covered parts, mapping each slice's shape into the item's coordinates with stageToItem
 * and intersecting it with the outline, through coveredParts when set. With partsWaitWhileHidden
 * on, that work waits while the item is hidden and is done once when it shows. A click on a part
 * toggles the slice's exclusion on a selected focal, or only selects an unselected one.
 */
#include "ui/stage/FocalStageItem.h"

#include "app/ItemId.h"
#include "app/Palette.h"
#include "resolume/PathGeometry.h"
#include "ui/stage/StageLookup.h"

#include <cmath>
#include <utility>

namespace
{
    // stageToItem's first translation is this value less half the stage's width and height.
    constexpr float canvasCentre = 46340.0f;
    constexpr float checkerboardCell = 200.0f;
    constexpr float arrowInset = 50.0f;

    juce::uint8 fillAlpha (bool selected)
    {
        return selected ? (juce::uint8) 51 : (juce::uint8) 26;
    }

    float pathArea (const CoveredButton& button)
    {
        auto bounds = button.getPath().getBounds();
        return bounds.getWidth() * bounds.getHeight();
    }

    // Comparator for OwnedArray::sort: orders buttons by the area of their path's bounding box,
    // smallest first, equal areas comparing equal.
    struct SmallerPartFirst
    {
        static int compareElements (const CoveredButton* a, const CoveredButton* b)
        {
            auto areaA = pathArea (*a), areaB = pathArea (*b);
            return areaA < areaB ? -1 : (areaB < areaA ? 1 : 0);
        }
    };
}

FocalStageItem::FocalStageItem()
{
    scalable = true;
    rotatable = true;
}

FocalStageItem::~FocalStageItem() = default;

//==============================================================================
juce::Point<int> FocalStageItem::getCheckerboardCells (int width, int height)
{
    // std::round takes halves away from zero: 500 wide gives 3 cells.
    return { juce::jmax (1, (int) std::round ((float) width / checkerboardCell)),
             juce::jmax (1, (int) std::round ((float) height / checkerboardCell)) };
}

// Flip 1 reverses the horizontal arrow, 2 the vertical one and 3 both; any other value leaves them
// pointing right and up. Example: 400 by 300 gives right from 50,150 to 350,150 and up from
// 200,250 to 200,50.
std::pair<juce::Line<float>, juce::Line<float>> FocalStageItem::getFlipArrows (int flipSetting, float width, float height)
{
    juce::Line<float> right (arrowInset, height / 2.0f, width - arrowInset, height / 2.0f);
    juce::Line<float> up (width / 2.0f, height - arrowInset, width / 2.0f, arrowInset);

    auto flipsX = flipSetting == 1 || flipSetting == 3;
    auto flipsY = flipSetting == 2 || flipSetting == 3;

    return { flipsX ? right.reversed() : right, flipsY ? up.reversed() : up };
}

void FocalStageItem::paint (juce::Graphics& g)
{
    // The outline clip holds for everything below, StageItem::paint included, and is undone when
    // the function returns.
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (outline);

    auto width = (float) getWidth(), height = (float) getHeight();
    auto alpha = fillAlpha (isSelected());

    auto cells = getCheckerboardCells (getWidth(), getHeight());
    // Cells stretch to fill the item exactly: 500 by 300 rounds 2.5 and 1.5 up to 3 by 2 cells of
    // about 166.7 by 150.
    auto cellWidth = width / (float) cells.x, cellHeight = height / (float) cells.y;

    for (int row = 0; row < cells.y; ++row)
    {
        for (int column = 0; column < cells.x; ++column)
        {
            g.setColour (((row + column) % 2 == 0 ? Palette::accent : Palette::accentDark).withAlpha (alpha));
            g.fillRect (juce::Rectangle<float> ((float) column * cellWidth, (float) row * cellHeight, cellWidth, cellHeight));
        }
    }

    // The circle is the largest that fits, centred along the longer side.
    auto diameter = juce::jmin (width, height);
    g.setColour (Palette::accent);
    g.drawEllipse ((width - diameter) / 2.0f, (height - diameter) / 2.0f, diameter, diameter, 1.0f);

    auto arrows = getFlipArrows (flip, width, height);
    g.setColour (Palette::accent.withAlpha (alpha));
    g.drawArrow (arrows.first, 5.0f, 50.0f, 50.0f);
    g.drawArrow (arrows.second, 5.0f, 50.0f, 50.0f);

    StageItem::paint (g);
}

//==============================================================================
bool FocalStageItem::clickThrough (const juce::MouseEvent& e)
{
    for (auto* button : coveredButtons)
    {
        auto position = e.getEventRelativeTo (button).position;

        // The cheap bounds check comes first; the path test uses the same tolerance of 1 as the
        // buttons' hitTest. Buttons are tried smallest part first, so a small part lying inside a
        // larger one wins.
        if (button->getLocalBounds().toFloat().contains (position) && button->getPath().contains (position, 1.0f))
        {
            button->triggerClick();
            return true;
        }
    }

    return false;
}

void FocalStageItem::setSelected (bool shouldBeSelected)
{
    // No change means no pass over the buttons.
    if (shouldBeSelected == isSelected())
        return;

    // Afterwards included parts stay visible always, and excluded ones only while the item is
    // selected.
    StageItem::setSelected (shouldBeSelected);

    // The item repaints itself, and its parts with it.
    for (auto* button : coveredButtons)
        button->setVisible (shouldBeSelected || button->getToggleState());
}

//==============================================================================
juce::int64 FocalStageItem::getFocalId() const
{
    const auto& idText = getComponentID();

    // The id text is parsed again only when it changes; idTextRead and focalId cache the last
    // parse for this const method.
    if (idText != idTextRead)
    {
        idTextRead = idText;
        focalId = itemIdFromText (idText);
    }

    return focalId;
}

bool FocalStageItem::isMine (const FocalSlice& focal) const
{
    // An item without a component id matches no focal.
    return getComponentID().isNotEmpty() && focal.getUid() == getFocalId();
}

void FocalStageItem::setFlip (int newFlip)
{
    if (flip == newFlip)
        return;

    flip = newFlip;
    repaint();
}

bool FocalStageItem::showFocal (const FocalSlice& focal)
{
    if (getName() != focal.getName())
        setName (focal.getName());

    setFlip (focal.flip);

    // False tells the caller nothing was placed anew; name and flip are brought up to date either
    // way.
    if (isPlacedAs (focal.getShape(), focal.getTransform()))
        return false;

    setOutline (focal.getShape(), focal.getTransform());
    return true;
}

void FocalStageItem::focalsChanged (Look* look, bool refreshOutlines)
{
    if (look == nullptr)
        return;

    for (auto* focal : look->getFocals())
    {
        if (! isMine (*focal))
            continue;

        showFocal (*focal);

        if (refreshOutlines)
            focalPropertiesChanged (focal);
    }
}

void FocalStageItem::focalPropertiesChanged (FocalSlice* focal)
{
    // Covered parts need the controller to find slices and the stage size, so without one nothing
    // is redone.
    if (focal == nullptr || controller == nullptr || ! isMine (*focal))
        return;

    setFlip (focal->flip);

    if (! partsWaitUntilShown())
        showCoveredParts (*focal, nullptr);
}

bool FocalStageItem::partsWaitUntilShown()
{
    // Parts wait only when waiting is enabled and the item is hidden; otherwise the caller shows
    // them now.
    if (! partsWaitWhileHidden || isVisible())
        return false;

    // exchange sets the flag and returns its old value, so onPartsWaiting fires once per stretch
    // of waiting, not on every deferred change.
    if (! std::exchange (partsWaiting, true) && onPartsWaiting != nullptr)
        onPartsWaiting();

    return true;
}

void FocalStageItem::visibilityChanged()
{
    if (isVisible())
        catchUpOnParts();
}

void FocalStageItem::catchUpOnParts()
{
    // Nothing runs unless a change was deferred, and the flag is cleared first; the focal is
    // looked up by id again since it may have changed or gone while hidden.
    if (! std::exchange (partsWaiting, false) || controller == nullptr)
        return;

    if (auto* focal = StageLookup::findFocal (*controller, getFocalId()))
        showCoveredParts (*focal, nullptr);
}

void FocalStageItem::slicesMoved (const FocalSlice& focal, const std::set<juce::int64>& movedSlices)
{
    // Only the moved slices are redone now; while hidden, catchUpOnParts later redoes every part.
    if (controller != nullptr && isMine (focal) && ! partsWaitUntilShown())
        showCoveredParts (focal, &movedSlices);
}

void FocalStageItem::showCoveredParts (const FocalSlice& focal, const std::set<juce::int64>* onlyThese)
{
    // A full pass clears the waiting flag and drops buttons of slices no longer covered; a pass
    // limited to onlyThese updates just those ids.
    if (onlyThese == nullptr)
    {
        partsWaiting = false;
        removeUncoveredButtons (focal);
    }

    auto toItem = stageToItem (outline, getTransform(), getRotation(), controller->getStageWidth(), controller->getStageHeight());

    for (auto id : focal.coveredIds)
    {
        if (onlyThese != nullptr && onlyThese->count (id) == 0)
            continue;

        auto* slice = StageLookup::findSlice (*controller, id);

        if (slice == nullptr)
            continue;

        auto part = slicePartInItem (*slice, toItem);
        auto* button = findCoveredButton (id);

        if (button == nullptr)
            button = addCoveredButton (focal, *slice);

        // A part that stays as it was is not painted again.
        button->showPath (coveredParts != nullptr ? coveredParts->partOf (focal.getUid(), id, part, outline)
                                                  : intersectPaths (part, outline));
        // The toggle mirrors the model without notification, so no click handling runs and nothing
        // is sent back.
        button->setToggleState (! focal.excludedIds.contains (id), juce::dontSendNotification);
    }

    // Sorting runs after a limited pass too, since moved parts can change size.
    sortCoveredButtons();
}

juce::AffineTransform FocalStageItem::stageToItem (const juce::Path& itemOutline, const juce::AffineTransform& placement,
                                                   float rotation, int stageWidth, int stageHeight)
{
    // The item's own coordinates: its placement taken back out, rotation
    // first, then stretched from the placed size to the outline's size.
    auto placed = itemOutline;
    // The outline is placed on the stage to find the pivot, the placed bounds' centre, about which
    // the rotation is taken back out.
    placed.applyTransform (placement);
    auto pivot = placed.getBounds().getCentre();

    auto unrotated = placed;
    unrotated.applyTransform (juce::AffineTransform::rotation (-rotation, pivot.x, pivot.y));
    auto placedBounds = unrotated.getBounds();
    auto ownBounds = itemOutline.getBounds();

    // A focal without width or height has no scale to take out: its parts collapse.
    auto sx = placedBounds.getWidth() > 0.0f ? ownBounds.getWidth() / placedBounds.getWidth() : 0.0f;
    auto sy = placedBounds.getHeight() > 0.0f ? ownBounds.getHeight() / placedBounds.getHeight() : 0.0f;

    // Shift by the stage offset, undo the rotation about the pivot, move the unrotated bounds to
    // the origin, then scale. Example: unrotated bounds 200 by 100 and outline bounds 400 by 200
    // give a scale of 2 on both axes.
    return juce::AffineTransform::translation (canvasCentre - (float) (stageWidth / 2), canvasCentre - (float) (stageHeight / 2))
               .rotated (-rotation, pivot.x, pivot.y)
               .translated (-placedBounds.getX(), -placedBounds.getY())
               .scaled (sx, sy);
}

juce::Path FocalStageItem::slicePartInItem (const ArenaSlice& slice, const juce::AffineTransform& toItem)
{
    auto part = slice.getShape();
    // The slice's own transform places its shape, then toItem maps it into the item; followedBy
    // applies them in that order.
    part.applyTransform (slice.getTransform().transform.followedBy (toItem));
    return part;
}

CoveredButton* FocalStageItem::findCoveredButton (juce::int64 sliceId) const
{
    for (auto* button : coveredButtons)
        if (button->getSliceId() == sliceId)
            return button;

    return nullptr;
}

void FocalStageItem::removeUncoveredButtons (const FocalSlice& focal)
{
    // Counting down keeps the indices still to visit in place; OwnedArray::remove deletes the
    // button, which takes it off the item.
    for (int i = coveredButtons.size(); --i >= 0;)
        if (! focal.coveredIds.contains (coveredButtons.getUnchecked (i)->getSliceId()))
            coveredButtons.remove (i);
}

CoveredButton* FocalStageItem::addCoveredButton (const FocalSlice& focal, const ArenaSlice& slice)
{
    // coveredButtons owns the button; the item is only its parent.
    auto* button = coveredButtons.add (new CoveredButton());
    button->setSliceId (slice.getUid());
    button->setName (slice.getName());
    addAndMakeVisible (button);

    auto focalId = focal.getUid(), sliceId = slice.getUid();
    // Only the ids are kept for the click, so the focal is resolved when the click happens.
    button->onClick = [this, button, focalId, sliceId] { handleCoveredClick (*button, focalId, sliceId); };
    return button;
}

void FocalStageItem::handleCoveredClick (CoveredButton& button, juce::int64 focalId, juce::int64 sliceId)
{
    // The focal is looked up now: it may have been deleted or replaced since
    // the button was made.
    if (controller == nullptr)
        return;

    auto* focal = StageLookup::findFocal (*controller, focalId);

    if (focal == nullptr)
        return;

    // Selecting and committing may delete the button, so it is touched afterwards only through
    // this SafePointer.
    juce::Component::SafePointer<CoveredButton> safeButton (&button);

    // The button toggles its own state on a click, so on a selected focal that new state decides
    // whether the slice is excluded.
    if (controller->isSelected (focalId))
    {
        if (button.getToggleState())
            focal->excludedIds.removeAllInstancesOf (sliceId);
        else
            focal->excludedIds.addIfNotAlreadyThere (sliceId);

        controller->changeFocalCoverage ({ focal }, true);
        return;
    }

    // On a focal that is not selected the click only selects it; the part
    // shows the model again.
    auto* c = controller;

    // From here the controller is read from a local copy, not through this item's member; commit
    // runs only when setSelection reports a change.
    if (c->setSelection ({ focalId }, true, true))
        c->commit();

    // The click toggled the button without changing the model, so its state is set back from the
    // focal as it now stands.
    if (auto* stillThere = StageLookup::findFocal (*c, focalId); stillThere != nullptr && safeButton != nullptr)
        safeButton->setToggleState (! stillThere->excludedIds.contains (sliceId), juce::dontSendNotification);
}

void FocalStageItem::sortCoveredButtons()
{
    if (coveredButtons.size() < 2)
        return;

    // A smaller part lies in front of a larger one, and is tried first.
    SmallerPartFirst order;
    // true keeps parts of equal area in their previous order, so an unchanged set sorts to the
    // same order.
    coveredButtons.sort (order, true);

    // Moving a child repaints it: an order that is right already stays.
    auto inOrder = true;

    // The buttons are expected as the first children, the largest at index 0 and the smallest last
    // and frontmost among them; sending each to the back, smallest first, rebuilds that order.
    for (int i = 0; i < coveredButtons.size() && inOrder; ++i)
        inOrder = getChildComponent (coveredButtons.size() - 1 - i) == coveredButtons.getUnchecked (i);

    if (! inOrder)
        for (auto* button : coveredButtons)
            button->toBack();
}
