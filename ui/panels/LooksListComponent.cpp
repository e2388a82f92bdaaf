/*
 * Shows every Look as a foldable row whose content lists that Look's focals, and each focal row
 * folds open to a coverage list of slices. Controller notifications either mark the rows stale or
 * patch them in place. Stale rows are rebuilt by catchUp only while the list is visible in a
 * window, either at once or when the ShowingWatcher reports it shown. A rebuild reuses rows whose
 * ids still match, with each row's item id kept in its component ID. focalRows keeps the focal
 * rows in on-screen order for shift-click ranges and multi-row actions. Header callbacks turn
 * clicks, drags and drops into controller calls, with an indicator button placed among the rows
 * while dragging.
 */
#include "ui/panels/LooksListComponent.h"

#include "app/ItemId.h"
#include "app/Palette.h"
#include "ui/toolkit/ShowingWatcher.h"

#include <unordered_map>
#include <utility>

namespace
{
    // Every modifier check in this list reads the keys through this one function.
    juce::ModifierKeys heldKeys()
    {
        return juce::ModifierKeys::currentModifiers;
    }

    using Ids = juce::Array<juce::int64>;
}

LooksListComponent::LooksListComponent()
{
    setName ("Looks");
    setHeaderHeight (0);
    setWidth (width);
    // The watcher calls catchUp when the list is shown, so changes skipped while it was hidden are
    // caught up then.
    showingWatcher = std::make_unique<ShowingWatcher> (*this, [this] { catchUp(); });
}

LooksListComponent::~LooksListComponent()
{
    // The indicator can sit inside a child list, so it is taken out of its parent before the list
    // goes.
    deleteDropIndicator();
}

void LooksListComponent::paint (juce::Graphics& g)
{
    g.setColour (Palette::surfaces.size() > 1 ? Palette::surfaces[1] : juce::Colours::transparentBlack);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 5.0f);
}

//==============================================================================
void LooksListComponent::modelChanged()
{
    // Every model change marks the rows stale, so a hidden list rebuilds once it is shown.
    rowsStale = true;
    catchUp();
}

void LooksListComponent::lookRenamed (Look* look)
{
    // Stale rows are not patched: the next rebuild shows the new name.
    if (look == nullptr || ! rowsAreCurrent())
        return;

    if (auto* row = findLookRow (look->getUid()))
        showLookName (*row, *look);
}

void LooksListComponent::showLookName (SelectableFoldableComponent& row, const Look& look)
{
    // The name is compared first, so an unchanged name is not set again.
    if (row.getName() != look.getName())
    {
        row.setName (look.getName());
        row.getHeader().setName (look.getName());
    }
}

bool LooksListComponent::rowsAreCurrent()
{
    // true only when the rows are fresh and on screen; otherwise the rows are marked stale, so the
    // notification the caller then skips is made up by the next rebuild.
    if (! rowsStale && ShowingWatcher::isVisibleInWindow (*this))
        return true;

    rowsStale = true;
    return false;
}

void LooksListComponent::catchUp()
{
    if (rowsStale && ShowingWatcher::isVisibleInWindow (*this))
    {
        // Cleared first: a rebuild may be asked for again from inside this one.
        rowsStale = false;
        rebuild();
    }
}

void LooksListComponent::rebuild()
{
    // A drag under way aims at rows as they were: it ends with the change.
    deleteDropIndicator();
    // The drop targets are cleared too, since their indices point at the old rows.
    dropLookIndex = -1;
    dropIndex = -1;
    // dropLook compares this counter before and after a drop to learn whether the drop rebuilt the
    // list.
    ++rebuilds;

    if (controller == nullptr)
    {
        lookRows.clear();
        focalRows.clear();
        addItems = nullptr;
        setContent (new ListComponent());
        return;
    }

    {
        // While placingRows is set, makeCoverageInView returns at once; it runs at the end
        // instead.
        const juce::ScopedValueSetter<bool> placing (placingRows, true);
        auto* content = static_cast<ListComponent*> (getContent());
        std::unique_ptr<ListComponent> newContent;

        if (content == nullptr)
        {
            // Built before it is shown: every row added to a list on screen
            // would lay out and repaint the lists above it again.
            newContent = std::make_unique<ListComponent>();
            // The width is set so rows are laid out at the panel's width from the start.
            newContent->setSize (getWidth(), 0);
            content = newContent.get();
        }

        {
            // Laid out once the rows are all in place: rows that went before
            // the others came could take the list below its view for a
            // moment, and every row would be laid out at the width without
            // the scroll bar and then again with it.
            const ListComponent::LayoutHold hold (*content);
            showLooks (*content);
            replaceAddItems (*content);
        }

        putFocalRowsInDisplayOrder();

        // release hands ownership of the new list to setContent.
        if (newContent != nullptr)
            setContent (newContent.release());
    }

    makeCoverageInView();
}

void LooksListComponent::showLooks (ListComponent& content)
{
    // Rows whose Look still exists are taken out of this map as they are reused; the rows left
    // over belong to removed Looks.
    std::unordered_multimap<juce::int64, SelectableFoldableComponent*> formerRows;

    for (auto* row : lookRows)
        formerRows.emplace (itemIdFromText (row->getComponentID()), row);

    // Slices are renamed only by changes that reach this list as a model
    // change: the names of made toggles are checked here, through one map
    // rather than a search of the stage per toggle.
    std::unordered_map<juce::int64, juce::String> namesById;
    // The name map is filled on the first call and then reused; ids it lacks fall back to the
    // controller's getItemName.
    const CoverageListComponent::NameOf sliceNames = [this, &namesById] (juce::int64 sliceId)
    {
        if (namesById.empty())
            for (auto* screen : controller->getScreens())
                for (auto* slice : screen->slices)
                    namesById.emplace (slice->getUid(), slice->getName());

        if (auto found = namesById.find (sliceId); found != namesById.end())
            return found->second;

        return controller->getItemName (sliceId);
    };

    juce::Array<SelectableFoldableComponent*> rows;

    for (auto* look : controller->getLooks())
    {
        SelectableFoldableComponent* row = nullptr;

        if (const auto former = formerRows.find (look->getUid()); former != formerRows.end())
        {
            row = former->second;
            // Erasing the entry makes sure each former row is reused at most once.
            formerRows.erase (former);
            showLookName (*row, *look);
        }
        else
        {
            row = makeLookRow (*look);
        }

        showFocalsOf (*row, *look, &sliceNames);

        row->getHeader().setSelected (look == controller->getCurrentLook());
        rows.add (row);
    }

    // lookRows takes the new order before the rows are moved in content, so later lookups see the
    // current Looks.
    lookRows = rows;

    // Kept rows move to their Look's place, made ones join there.
    for (int i = 0; i < rows.size(); ++i)
    {
        auto* row = rows.getUnchecked (i);

        // Example: content holds [A, B, add] and the Looks are now [B, A]. At i = 0, child 0 is A,
        // so B goes behind A, giving [B, A, add]; at i = 1, A is already in place.
        if (row->getParentComponent() != &content)
            content.addAndMakeVisible (row, i);
        else if (auto* atPlace = content.getChildComponent (i); atPlace != row)
            row->toBehind (atPlace);
    }

    // The rows left in the map stand for Looks that are gone.
    for (auto& former : formerRows)
        deleteLookRow (*former.second);

    showLookFolds();
}

void LooksListComponent::showLookFolds()
{
    for (auto* row : lookRows)
        row->setFolded (controller->isFolded (row->getComponentID()));
}

void LooksListComponent::replaceAddItems (ListComponent& content)
{
    // Made before the old row goes, so the two are never the same object.
    std::unique_ptr<AddItemsComponent> former (std::exchange (addItems, new AddItemsComponent()));

    if (former != nullptr)
    {
        // The old row stops listening before it goes, and the new one listens from the start.
        controller->removeListener (former.get());

        // A row in content that is being replaced goes with that content.
        if (former->getParentComponent() == &content)
            content.removeChildComponent (former.get());
        else
            former.release();
    }

    content.addAndMakeVisible (addItems);
    controller->addListener (addItems);

    // A new row shows "+ Focal" at once when something is already selected.
    addItems->selectionChanged();
}

void LooksListComponent::deleteLookRow (SelectableFoldableComponent& row)
{
    // This Look's focal rows leave focalRows before the row is deleted, so the list keeps no
    // pointers to deleted rows.
    focalRows.removeIf ([&row] (SelectableFoldableComponent* focalRow) { return row.isParentOf (focalRow); });
    // The indicator is owned by this list, not by the row, so it is taken back before the row
    // goes.
    releaseDropIndicatorFrom (row);

    if (auto* parent = row.getParentComponent())
        parent->removeChildComponent (&row);

    // Rows made with new in makeLookRow are deleted here, after they are detached from their
    // parent.
    delete &row;
}

SelectableFoldableComponent* LooksListComponent::makeLookRow (const Look& look)
{
    auto* row = new SelectableFoldableComponent (look.getName());
    row->setHeaderHeight (lookHeaderHeight);

    auto& header = row->getHeader();
    header.showRemoveButton();
    header.setFoldButtonVisible (true);
    header.hideVisibilityButton();
    header.hideLockButton();

    const auto lookId = look.getUid();
    row->setComponentID (itemIdToText (lookId));
    // The fold state comes from the controller, so a rebuilt row keeps the fold the user last
    // chose.
    row->setFolded (controller->isFolded (lookId));
    wireLookRow (*row, lookId);
    return row;
}

void LooksListComponent::wireLookRow (SelectableFoldableComponent& row, juce::int64 lookId)
{
    auto& header = row.getHeader();
    // The handlers take the row through this pointer and check it for null before they use it.
    const RowPointer pointer (&row);

    header.onClicked = [this, lookId]
    {
        // A plain click clears any drop left over from a right-button drag.
        droppedLooks = false;

        if (controller != nullptr)
            controller->setCurrentLook (lookId);
    };

    // A right-button drag that moved or copied Looks ends there: the row
    // the user pressed no longer stands where it was pressed.
    header.onRightClicked = [this]
    {
        // std::exchange both reads the flag and clears it, so only the first right click after
        // such a drop is swallowed.
        if (! std::exchange (droppedLooks, false))
            showScalerMenu();
    };
    header.onRemoveClicked = [this, lookId] { removeLookRow (lookId); };
    header.onFoldClicked = [this, pointer, lookId] { foldLook (pointer, lookId); };
    header.onDrag = [this, pointer] (const juce::MouseEvent& e) { dragLook (pointer, e); };
    header.onDragEnded = [this, pointer, lookId] (const juce::MouseEvent&) { dropLook (pointer, lookId); };
}

void LooksListComponent::showFocalsOf (SelectableFoldableComponent& lookRow, const Look& look,
                                       const CoverageListComponent::NameOf* sliceNames)
{
    auto* list = lookRow.getContent();

    // The list is reused while its rows stand for the Look's focals in the same order; otherwise
    // it is built again.
    if (list != nullptr && listsFocals (*list, look))
    {
        // The indicator is left out so that row i stands for focal i.
        const auto rows = rowsOf (list, dropIndicator.get());

        for (int i = 0; i < rows.size(); ++i)
            showFocal (*static_cast<SelectableFoldableComponent*> (rows.getUnchecked (i)), *look.getFocals()[i], sliceNames);

        return;
    }

    // Every row of the old list goes with it, whichever focal it stood for.
    if (list != nullptr)
    {
        // Before setContent replaces the old list, the indicator and the old list's entries in
        // focalRows are taken out.
        releaseDropIndicatorFrom (*list);
        focalRows.removeIf ([list] (SelectableFoldableComponent* focalRow) { return list->isParentOf (focalRow); });
    }

    lookRow.setContent (buildFocalRows (look));
}

bool LooksListComponent::listsFocals (juce::Component& list, const Look& look) const
{
    const auto rows = rowsOf (&list, dropIndicator.get());
    const auto& focals = look.getFocals();

    // A row added, removed or reordered means the list is built again.
    if (rows.size() != focals.size())
        return false;

    for (int i = 0; i < rows.size(); ++i)
        if (itemIdFromText (rows.getUnchecked (i)->getComponentID()) != focals.getUnchecked (i)->getUid())
            return false;

    return true;
}

void LooksListComponent::showFocal (SelectableFoldableComponent& row, const FocalSlice& focal,
                                    const CoverageListComponent::NameOf* sliceNames)
{
    if (row.getName() != focal.getName())
    {
        row.setName (focal.getName());
        row.getHeader().setName (focal.getName());
    }

    showFocalStates (row);
    row.setFolded (controller->isFolded (focal.getUid()));

    // A coverage list is reused while it lists the same slices; only its exclusions, and its names
    // when a map is passed, are updated.
    if (auto* coverage = dynamic_cast<CoverageListComponent*> (row.getContent());
        coverage != nullptr && coverage->listsSlices (focal.coveredIds))
    {
        coverage->showExclusions (focal.excludedIds);

        if (sliceNames != nullptr)
            coverage->showNames (*sliceNames);

        return;
    }

    row.setContent (buildCoverageList (focal));
}

ListComponent* LooksListComponent::buildFocalRows (const Look& look)
{
    auto* list = new ListComponent();

    for (auto* focal : look.getFocals())
    {
        auto* row = new SelectableFoldableComponent (focal->getName());
        auto& header = row->getHeader();
        header.showRemoveButton();
        header.setFoldButtonVisible (true);

        const auto focalId = focal->getUid();
        row->setComponentID (itemIdToText (focalId));
        showFocalStates (*row);
        row->setFolded (controller->isFolded (focalId));
        wireFocalRow (*row, focalId);
        row->setContent (buildCoverageList (*focal));
        // The header height is set after the content is in place.
        row->setHeaderHeight (focalHeaderHeight);
        list->addAndMakeVisible (row);
        // Rows are appended in build order; putFocalRowsInDisplayOrder puts focalRows back into
        // on-screen order afterwards.
        focalRows.add (row);
    }

    return list;
}

void LooksListComponent::wireFocalRow (SelectableFoldableComponent& row, juce::int64 focalId)
{
    auto& header = row.getHeader();
    const RowPointer pointer (&row);

    header.onClicked = [this, pointer, focalId]            { selectFocal (pointer, focalId); };
    header.onLockClicked = [this, pointer, focalId]        { lockFocals (pointer, focalId); };
    header.onVisibilityClicked = [this, pointer, focalId]  { hideFocals (pointer, focalId); };
    header.onFoldClicked = [this, pointer, focalId]        { foldFocals (pointer, focalId); };
    header.onRemoveClicked = [this, focalId]               { removeFocals (focalId); };
    header.onDrag = [this, pointer, focalId] (const juce::MouseEvent& e) { dragFocal (pointer, focalId, e); };
    header.onDragEnded = [this, focalId] (const juce::MouseEvent&) { dropFocals (focalId); };
}

CoverageListComponent* LooksListComponent::buildCoverageList (const FocalSlice& focal)
{
    const auto focalId = focal.getUid();

    // The coverage list asks for slice names through the first callback and reports each toggle
    // through the second.
    return new CoverageListComponent (focal.coveredIds, focal.excludedIds,
                                      [this] (juce::int64 sliceId)
                                      {
                                          return controller != nullptr ? controller->getItemName (sliceId) : juce::String();
                                      },
                                      [this, focalId] (juce::int64 sliceId, bool used)
                                      {
                                          changeCoverage (focalId, sliceId, used);
                                      });
}

void LooksListComponent::contentViewChanged()
{
    makeCoverageInView();
}

void LooksListComponent::makeCoverageInView()
{
    auto* content = getContent();

    // While rows are being placed or are stale, nothing is built; the callers run this again once
    // placing ends.
    if (content == nullptr || placingRows || rowsStale)
        return;

    const auto view = getContentViewArea();

    if (view.isEmpty())
        return;

    // Only unfolded rows in unfolded Looks show their coverage.
    for (auto* lookRow : lookRows)
    {
        // Folded Looks and Looks outside the visible area are skipped, so toggles are made only
        // where they can be seen.
        if (lookRow->isFolded() || ! lookRow->getBounds().intersects (view))
            continue;

        if (auto* list = lookRow->getContent())
            for (auto* child : list->getChildren())
                if (auto* focalRow = dynamic_cast<SelectableFoldableComponent*> (child); focalRow != nullptr && ! focalRow->isFolded())
                    if (auto* coverage = dynamic_cast<CoverageListComponent*> (focalRow->getContent()))
                        coverage->makeTogglesIn (coverage->getLocalArea (content, view));
    }
}

void LooksListComponent::showFocalStates (SelectableFoldableComponent& row) const
{
    if (controller == nullptr)
        return;

    // The focal's id is read back from the row's component ID.
    const auto id = itemIdFromText (row.getComponentID());
    auto& header = row.getHeader();
    header.setSelected (controller->isSelected (id));
    header.setLocked (controller->isLocked (id));
    header.setShown (! controller->isHidden (id));
}

//==============================================================================
void LooksListComponent::selectionChanged()
{
    if (controller == nullptr || ! rowsAreCurrent())
        return;

    {
        const juce::ScopedValueSetter<bool> placing (placingRows, true);

        // Only the flags change; rows are not rebuilt.
        for (auto* row : focalRows)
            showFocalStates (*row);

        if (auto* content = dynamic_cast<ListComponent*> (getContent()))
        {
            const ListComponent::LayoutHold hold (*content);
            // Look folds are read again under a layout hold, so the list is laid out once for all
            // of them.
            showLookFolds();
        }
    }

    // A Look unfolded by the change shows its coverage.
    makeCoverageInView();
}

void LooksListComponent::currentLookChanged()
{
    if (controller == nullptr || ! rowsAreCurrent())
        return;

    if (auto* current = controller->getCurrentLook())
    {
        // Rows are matched by comparing their component ID text with the current Look's id as
        // text.
        const auto currentText = itemIdToText (current->getUid());

        for (auto* row : lookRows)
            row->getHeader().setSelected (row->getComponentID() == currentText);
    }
}

// The second argument is not used here.
void LooksListComponent::focalsChanged (Look* look, bool)
{
    if (look == nullptr || controller == nullptr || ! rowsAreCurrent())
        return;

    auto* row = findLookRow (look->getUid());

    if (row == nullptr)
        return;

    // A drag under way aims at rows as they were: it ends with the change.
    if (auto* list = row->getContent())
        releaseDropIndicatorFrom (*list);

    {
        const juce::ScopedValueSetter<bool> placing (placingRows, true);
        showFocalsOf (*row, *look, nullptr);
        // Rebuilding one Look's rows appends them to focalRows, so the order has to be restored.
        putFocalRowsInDisplayOrder();
    }

    makeCoverageInView();
}

void LooksListComponent::putFocalRowsInDisplayOrder()
{
    // Shift ranges run along this list: it keeps the order on screen, also
    // after one Look's rows were built again.
    juce::Array<SelectableFoldableComponent*> ordered;

    // Rows are walked Look by Look and top to bottom; only rows already in focalRows are kept, so
    // rows found in no list drop out.
    for (auto* lookRow : lookRows)
        for (auto* child : rowsOf (lookRow->getContent(), dropIndicator.get()))
            if (auto* focalRow = dynamic_cast<SelectableFoldableComponent*> (child); focalRows.contains (focalRow))
                ordered.add (focalRow);

    focalRows.swapWith (ordered);
}

void LooksListComponent::focalPropertiesChanged (FocalSlice* focal)
{
    if (focal == nullptr || controller == nullptr || ! rowsAreCurrent())
        return;

    const auto idText = itemIdToText (focal->getUid());

    {
        const juce::ScopedValueSetter<bool> placing (placingRows, true);

        for (auto* row : focalRows)
            if (row->getComponentID() == idText)
                showFocal (*row, *focal, nullptr);
    }

    makeCoverageInView();
}

void LooksListComponent::focalRemoved (FocalSlice* focal)
{
    if (focal == nullptr)
        return;

    const auto idText = itemIdToText (focal->getUid());

    // The loop walks backwards, so removing a row does not skip the row after it.
    for (int i = focalRows.size(); --i >= 0;)
        if (focalRows.getUnchecked (i)->getComponentID() == idText)
            focalRows.remove (i);
}

//==============================================================================
void LooksListComponent::showScalerMenu()
{
    // The scaler menu exists only in advanced mode.
    if (controller == nullptr || ! controller->advancedMode)
        return;

    if (auto* current = controller->getCurrentLook())
        showMenu (buildScalerMenu (current->getUid()));
}

void LooksListComponent::showMenu (juce::PopupMenu menu)
{
    // The menu is shown asynchronously, so its items run later; buildScalerMenu guards them with a
    // SafePointer.
    menu.showMenuAsync (juce::PopupMenu::Options());
}

juce::PopupMenu LooksListComponent::buildScalerMenu (juce::int64 lookId)
{
    juce::PopupMenu menu;

    if (controller == nullptr)
        return menu;

    const auto* look = controller->findLook (lookId);
    const juce::Component::SafePointer<LooksListComponent> list (this);

    for (auto* screen : controller->getScreens())
    {
        const auto screenId = screen->getId();
        // The ticked item is the screen already set as the Look's scaler.
        menu.addItem (screen->getName(), true, look != nullptr && look->getScaler() == screenId,
                      [list, lookId, screenId]
                      {
                          if (list != nullptr)
                              list->assignScaler (lookId, screenId);
                      });
    }

    return menu;
}

void LooksListComponent::assignScaler (juce::int64 lookId, juce::int64 screenId)
{
    if (controller == nullptr)
        return;

    auto* korv = controller;
    auto* look = korv->findLook (lookId);

    if (look == nullptr)
        return;

    Ids selectedFocals;

    // The selected focal ids are gathered before setScaler, while the focals can still be found.
    for (auto* focal : look->getFocals())
        if (korv->isSelected (focal->getUid()))
            selectedFocals.add (focal->getUid());

    look->setScaler (screenId);

    // The focals are gone: their ids leave the selection before the lists
    // rebuild and the commit stores it, and the panels that follow only the
    // selection hear of it afterwards.
    const auto deselected = korv->ItemStateController::setSelection (selectedFocals, false, false);
    korv->lookScalerChanged();

    if (deselected)
        korv->notifySelectionChanged();
}

//==============================================================================
void LooksListComponent::removeLookRow (juce::int64 lookId)
{
    if (controller == nullptr)
        return;

    if (auto* look = controller->findLook (lookId))
        controller->removeLook (look);
}

void LooksListComponent::foldLook (RowPointer row, juce::int64 lookId)
{
    // The header has already flipped its fold, and its new state goes to the controller.
    if (controller != nullptr && row != nullptr)
        controller->setFolded (Ids { lookId }, row->getHeader().isFolded());
}

void LooksListComponent::dragLook (RowPointer row, const juce::MouseEvent& e)
{
    if (row == nullptr || lookRows.isEmpty())
        return;

    // The position is in panel coordinates, so it compares with boundsInPanel for rows in nested
    // content.
    const auto position = e.getEventRelativeTo (this).getPosition();
    dragPosition = position;

    const auto first = boundsInPanel (*lookRows.getFirst());
    const auto last = boundsInPanel (*lookRows.getLast());

    // Above the first row means index 0; below the last means the last index.
    if (position.y < first.getY())
    {
        dropLookIndex = 0;
    }
    else if (position.y > last.getBottom())
    {
        dropLookIndex = lookRows.size() - 1;
    }
    else
    {
        auto hit = -1;

        for (int i = 0; i < lookRows.size() && hit < 0; ++i)
            if (boundsInPanel (*lookRows.getUnchecked (i)).contains (position))
                hit = i;

        // Over the indicator, which lies in the gap between rows, the previous target is kept.
        const auto overIndicator = dropIndicator != nullptr && dropIndicator->getParentComponent() != nullptr
                                   && boundsInPanel (*dropIndicator).contains (position);

        if (hit >= 0)
            dropLookIndex = hit;
        else if (! overIndicator)
            dropLookIndex = -1;
    }

    const auto dragged = lookRows.indexOf (row.getComponent());

    // A drop onto the dragged row itself moves nothing, so the indicator goes; with Alt it stays,
    // as a copy in place.
    if (dropLookIndex < 0 || (dropLookIndex == dragged && ! heldKeys().isAltDown()))
    {
        deleteDropIndicator();
        return;
    }

    const auto draggedBounds = boundsInPanel (*row);

    // In the lower half of its own row, the target becomes the place after it.
    if (draggedBounds.contains (position) && position.y > draggedBounds.getY() + draggedBounds.getHeight() / 2)
        dropLookIndex = dragged + 1;

    // Dragging down moves the target one row further, so the indicator sits after the row under
    // the pointer.
    if (position.y > draggedBounds.getBottom())
        ++dropLookIndex;

    auto* content = getContent();

    if (content == nullptr)
        return;

    // A target past the last Look puts the indicator just before the add-items row.
    placeDropIndicator (*content, dropLookIndex < lookRows.size() ? static_cast<juce::Component*> (lookRows[dropLookIndex])
                                                                  : static_cast<juce::Component*> (addItems));
}

void LooksListComponent::dropLook (RowPointer row, juce::int64 lookId)
{
    const auto rebuildsBefore = rebuilds;
    dropAndMoveLook (row, lookId);
    // If the drop rebuilt the list, the right click that ends a right-button drag is then
    // swallowed.
    droppedLooks = rebuilds != rebuildsBefore;
}

void LooksListComponent::dropAndMoveLook (RowPointer row, juce::int64 lookId)
{
    deleteDropIndicator();

    const auto target = dropLookIndex;

    if (target < 0 || controller == nullptr || row == nullptr)
        return;

    auto* look = controller->findLook (lookId);

    if (look == nullptr)
        return;

    if (heldKeys().isAltDown())
    {
        // A copy uses the target index as it is, since no row leaves its place.
        controller->duplicateLook (look, target);
        return;
    }

    const auto dragged = lookRows.indexOf (row.getComponent());

    if (dragged < 0 || target == dragged)
        return;

    // Example: moving row 1 to target 3 gives moveLook (1, 2), because row 1 leaving moves the
    // rows after it up by one; moving row 3 to target 1 gives moveLook (3, 1).
    controller->moveLook (dragged, dragged < target ? target - 1 : target);
}

//==============================================================================
void LooksListComponent::selectFocal (RowPointer row, juce::int64 focalId)
{
    if (controller == nullptr || row == nullptr)
        return;

    auto* korv = controller;
    const auto keys = heldKeys();
    bool changed = false;

    // Shift with an empty selection is handled as a plain click.
    if (keys.isShiftDown() && ! korv->getSelectedIds().isEmpty())
    {
        const auto clicked = focalRows.indexOf (row.getComponent());
        const auto primaryText = itemIdToText (korv->getPrimarySelectedId());
        // The anchor is the primary selection's row; if that is not a listed focal row, the anchor
        // is the clicked row, so the range is that row alone.
        auto anchor = clicked;

        for (int i = 0; i < focalRows.size(); ++i)
        {
            if (focalRows.getUnchecked (i)->getComponentID() == primaryText)
            {
                anchor = i;
                break;
            }
        }

        Ids range;

        // Example: primary at row 1 and a click on row 4 select rows 1 to 4. Out-of-range indices
        // give null from the array and add nothing.
        for (int i = juce::jmin (clicked, anchor); i <= juce::jmax (clicked, anchor); ++i)
            if (auto* rangeRow = focalRows[i])
                range.add (itemIdFromText (rangeRow->getComponentID()));

        changed = korv->setSelection (range, true, false);
    }
    else
    {
        // The header has already flipped itself, so either the model or the header showing it
        // selected means the id is added.
        const auto add = korv->isSelected (focalId) || row->getHeader().isSelected();
        changed = korv->setSelection (Ids { focalId }, add, ! keys.isCtrlDown());
    }

    // Only a change is committed, so a click that changed nothing makes no step.
    if (changed)
        korv->commit();

    // A click that changed nothing is not broadcast: the row, which flipped
    // itself, shows the model's state again.
    if (row != nullptr)
        row->getHeader().setSelected (korv->isSelected (focalId));
}

juce::Array<juce::int64> LooksListComponent::focalIdsActedOn (juce::int64 focalId) const
{
    // The clicked focal comes first; with more than one id selected, every selected row follows in
    // display order.
    Ids ids { focalId };

    if (controller != nullptr && controller->getSelectedIds().size() > 1)
    {
        for (auto* row : focalRows)
        {
            const auto id = itemIdFromText (row->getComponentID());

            if (controller->isSelected (id))
                ids.add (id);
        }
    }

    return ids;
}

void LooksListComponent::lockFocals (RowPointer row, juce::int64 focalId)
{
    // The header has already toggled, and its new lock state is applied to every focal acted on.
    if (controller != nullptr && row != nullptr)
        controller->setLocked (focalIdsActedOn (focalId), row->getHeader().isLocked());
}

void LooksListComponent::hideFocals (RowPointer row, juce::int64 focalId)
{
    if (controller != nullptr && row != nullptr)
        controller->setHidden (focalIdsActedOn (focalId), ! row->getHeader().isShown());
}

void LooksListComponent::foldFocals (RowPointer row, juce::int64 focalId)
{
    if (controller == nullptr || row == nullptr)
        return;

    controller->setFolded (focalIdsActedOn (focalId), row->getHeader().isFolded());

    // The clicked row folds at once; others folded with it follow at their
    // next rebuild.
    if (auto* focal = findFocal (focalId))
        focalPropertiesChanged (focal);
}

void LooksListComponent::removeFocals (juce::int64 focalId)
{
    if (controller == nullptr)
        return;

    auto* focal = findFocal (focalId);

    if (focal == nullptr)
        return;

    // The clicked focal and, for a multi-selection, every selected focal in any Look, each added
    // only once.
    juce::Array<FocalSlice*> focals { focal };

    if (controller->getSelectedIds().size() > 1)
        for (auto* look : controller->getLooks())
            for (auto* other : look->getFocals())
                if (controller->isSelected (other->getUid()))
                    focals.addIfNotAlreadyThere (other);

    controller->removeFocals (focals);
}

juce::Array<FocalSlice*> LooksListComponent::focalsWithSelection (juce::int64 focalId) const
{
    juce::Array<FocalSlice*> focals;

    if (auto* dragged = findFocal (focalId))
        focals.add (dragged);

    for (auto* look : controller->getLooks())
        for (auto* focal : look->getFocals())
            if (controller->isSelected (focal->getUid()))
                focals.addIfNotAlreadyThere (focal);

    return focals;
}

void LooksListComponent::dragFocal (RowPointer row, juce::int64 focalId, const juce::MouseEvent& e)
{
    const auto keys = heldKeys();

    // Drags with Shift or Ctrl held are ignored.
    if (controller == nullptr || row == nullptr || lookRows.isEmpty() || keys.isShiftDown() || keys.isCtrlDown())
        return;

    // A drag of an unselected focal takes it alone; the selection changes
    // only when the drop moves or copies it (see dropFocals): what the panels
    // show selected stays what Delete and the inspector act on.
    const auto position = e.getEventRelativeTo (this).getPosition();
    const auto first = boundsInPanel (*lookRows.getFirst());
    const auto last = boundsInPanel (*lookRows.getLast());

    if (position.y < first.getY())
    {
        // Above every row means the first Look's start; below every row means the last Look's end.
        dropLookIndex = 0;
        dropIndex = 0;
    }
    else if (position.y > last.getBottom())
    {
        dropLookIndex = lookRows.size() - 1;
        auto* look = lookOfRow (dropLookIndex);
        dropIndex = look != nullptr ? look->getFocals().size() : 0;
    }
    else
    {
        for (int i = 0; i < lookRows.size(); ++i)
        {
            auto* lookRow = lookRows.getUnchecked (i);

            if (! boundsInPanel (*lookRow).contains (position))
                continue;

            dropLookIndex = i;
            const auto rows = rowsOf (lookRow->getContent(), dropIndicator.get());

            // Above the first focal, such as over the Look's header, gives index 0; over focal row
            // j gives j + 1, just after it. Elsewhere in the Look the previous index is kept.
            if (rows.isEmpty() || position.y < boundsInPanel (*rows.getFirst()).getY())
            {
                dropIndex = 0;
            }
            else
            {
                for (int j = 0; j < rows.size(); ++j)
                {
                    if (boundsInPanel (*rows.getUnchecked (j)).contains (position))
                    {
                        dropIndex = j + 1;
                        break;
                    }
                }
            }

            break;
        }
    }

    auto* targetLook = lookOfRow (dropLookIndex);

    if (targetLook == nullptr)
    {
        deleteDropIndicator();
        return;
    }

    auto* focal = findFocal (focalId);
    // -1 when the focal belongs to another Look.
    const auto own = focal != nullptr ? targetLook->getFocals().indexOf (focal) : -1;

    // Example: with own = 2, a dropIndex of 2 or 3 both leave the focal where it is.
    if (own >= 0 && (dropIndex == own || dropIndex == own + 1) && ! keys.isAltDown())
    {
        deleteDropIndicator();
        return;
    }

    // A folded Look shows no focal rows, so the indicator goes between Look rows, before the next
    // Look or the add-items row.
    if (controller->isFolded (targetLook->getUid()))
    {
        if (auto* content = getContent())
        {
            auto* next = dropLookIndex + 1 < lookRows.size() ? static_cast<juce::Component*> (lookRows[dropLookIndex + 1])
                                                             : static_cast<juce::Component*> (addItems);
            placeDropIndicator (*content, next);
        }

        return;
    }

    if (auto* list = lookRows[dropLookIndex]->getContent())
    {
        const auto rows = rowsOf (list, dropIndicator.get());
        // An index at or past the last row gives null, and the indicator goes to the end of the
        // list.
        placeDropIndicator (*list, juce::isPositiveAndBelow (dropIndex, rows.size()) ? rows[dropIndex] : nullptr);
    }
}

void LooksListComponent::dropFocals (juce::int64 focalId)
{
    // Without an indicator, the drag never showed a target, and the drop does nothing.
    if (dropIndicator == nullptr)
        return;

    deleteDropIndicator();

    if (dropLookIndex < 0 || dropIndex < 0 || controller == nullptr)
        return;

    // An unselected focal goes alone, and becomes the selection as it lands.
    if (! controller->isSelected (focalId))
        controller->setSelection (Ids { focalId }, true, true);

    auto focals = focalsWithSelection (focalId);
    const auto keys = heldKeys();

    // Alt alone copies; any other keys move.
    if (keys.isAltDown() && ! keys.isShiftDown() && ! keys.isCtrlDown())
        controller->duplicateFocals (focals, dropLookIndex, dropIndex);
    else
        controller->changeFocalOrder (focals, dropLookIndex, dropIndex);
}

void LooksListComponent::changeCoverage (juce::int64 focalId, juce::int64 sliceId, bool used)
{
    if (controller == nullptr)
        return;

    auto* focal = findFocal (focalId);

    if (focal == nullptr)
        return;

    // Turning a slice on removes it from the exclusions, and turning it off adds it once; the
    // controller is then told of the new coverage.
    if (used)
        focal->excludedIds.removeAllInstancesOf (sliceId);
    else
        focal->excludedIds.addIfNotAlreadyThere (sliceId);

    controller->changeFocalCoverage ({ focal }, true);
}

//==============================================================================
FocalSlice* LooksListComponent::findFocal (juce::int64 focalId) const
{
    if (controller != nullptr)
        for (auto* look : controller->getLooks())
            if (auto* focal = look->findFocal (focalId))
                return focal;

    return nullptr;
}

Look* LooksListComponent::lookOfRow (int rowIndex) const
{
    // An index out of range, such as -1, gives null from the array, and so null here.
    auto* row = lookRows[rowIndex];

    if (row == nullptr || controller == nullptr)
        return nullptr;

    return controller->findLook (itemIdFromText (row->getComponentID()));
}

SelectableFoldableComponent* LooksListComponent::findLookRow (juce::int64 lookId) const
{
    const auto idText = itemIdToText (lookId);

    for (auto* row : lookRows)
        if (row->getComponentID() == idText)
            return row;

    return nullptr;
}

// The indicator is left out so that row positions match focal indices.
juce::Array<juce::Component*> LooksListComponent::rowsOf (juce::Component* list, const juce::Component* indicator)
{
    juce::Array<juce::Component*> rows;

    if (list != nullptr)
        for (auto* child : list->getChildren())
            if (child != indicator)
                rows.add (child);

    return rows;
}

juce::Rectangle<int> LooksListComponent::boundsInPanel (const juce::Component& component) const
{
    if (auto* parent = component.getParentComponent())
        return getLocalArea (parent, component.getBounds());

    return component.getBounds();
}

//==============================================================================
void LooksListComponent::placeDropIndicator (juce::Component& list, juce::Component* nextRow)
{
    if (dropIndicator == nullptr)
    {
        // Made once when first needed and reused for the rest of the drag.
        dropIndicator = std::make_unique<juce::TextButton>();
        dropIndicator->setSize (indicatorWidth, indicatorHeight);
        dropIndicator->setColour (juce::TextButton::buttonColourId, Palette::accentLight);
    }

    // Adding it to another list takes it out of the list it was in before.
    list.addAndMakeVisible (*dropIndicator);

    // It goes just before nextRow in the list's child order, or last when nextRow is absent or in
    // another list.
    if (nextRow != nullptr && nextRow->getParentComponent() == &list)
        dropIndicator->toBehind (nextRow);
    else
        dropIndicator->toFront (false);
}

void LooksListComponent::deleteDropIndicator()
{
    if (dropIndicator == nullptr)
        return;

    if (auto* parent = dropIndicator->getParentComponent())
        parent->removeChildComponent (dropIndicator.get());

    // Resetting the pointer deletes the indicator once it has no parent.
    dropIndicator.reset();
}

void LooksListComponent::releaseDropIndicatorFrom (juce::Component& goingAway)
{
    // Called before a row or list is deleted, since the indicator is owned here rather than by its
    // parent.
    if (dropIndicator != nullptr && goingAway.isParentOf (dropIndicator.get()))
        deleteDropIndicator();
}
