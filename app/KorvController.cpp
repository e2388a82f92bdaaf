#include "app/KorvController.h"
#include "app/Identifiers.h"
#include "app/ProgramFolder.h"
#include "app/ItemId.h"
#include "app/FocalCoverage.h"
#include "app/PluginCheckUi.h"
#include "app/SetupMerger.h"
#include "resolume/ArenaSetupReader.h"
#include "resolume/MappingDataWriter.h"
#include "resolume/PathGeometry.h"
#include "resolume/PluginInstaller.h"
#include "platform/StoredPaths.h"
#include "ui/stage/TransformerManager.h"
#include "ui/toolkit/DialogManager.h"

#include <unordered_set>

// Runs the plug-in check once at start-up. It is joined before the controller
// goes away, and the installer's waiting loops stop when it is asked to exit.
class KorvController::PluginCheckThread final : public juce::Thread
{
public:
    explicit PluginCheckThread (KorvController& c) : juce::Thread ("Plugin Check"), controller (c) {}
    ~PluginCheckThread() override { stopThread (10000); }

    void run() override
    {
        controller.checkPlugins ([this] { return threadShouldExit(); });
    }

private:
    KorvController& controller;
};

KorvController::ReadAhead::ReadAhead() = default;
KorvController::ReadAhead::ReadAhead (ReadAhead&&) noexcept = default;
KorvController::ReadAhead& KorvController::ReadAhead::operator= (ReadAhead&&) noexcept = default;
KorvController::ReadAhead::~ReadAhead() = default;

KorvController::KorvController (StartupJobs jobs, std::optional<ReadAhead> alreadyRead)
    : FileLess (minimumDocumentVersion, documentOf (alreadyRead)),
      coverage (std::make_unique<FocalCoverage>()),
      mappingWriter (std::make_shared<MappingDataWriter>())
{
    setItemStates (this);
    setLookPartners (this, this);
    wireCallbacks();
    ensureDocumentChildren();

    if (alreadyRead.has_value())
    {
        screensReadAheadTree = alreadyRead->screensTree;
        screensReadAhead.swapWith (alreadyRead->screens);
        setupReadAhead = std::move (alreadyRead->setupInUse);

        if (alreadyRead->coverage != nullptr)
            coverage = std::move (alreadyRead->coverage);
    }

    loadFromDocument();

    // The document holds the Looks and the item states as the model stores
    // them (a new document has only empty trees; a file may hold a
    // selection the model does not read back): otherwise the first commit
    // after undoing the first edit would change them, an undo step that
    // undoes nothing and costs the step that could be redone. Outside the
    // history, and not saved for itself: the next edit's save writes it.
    // Stored as the commits store them, so that the first commit (the
    // first Look made current) finds the Looks' text as it left it.
    storeLooksIntoDocument (false);
    forgetRemovedItems();
    setChild (storeStates(), false);

    if (jobs == StartupJobs::skip)
        return;

    pluginCheckThread = std::make_unique<PluginCheckThread> (*this);
    pluginCheckThread->startThread();

    juce::WeakReference<KorvController> weakThis (this);
    juce::Timer::callAfterDelay (1, [weakThis]
    {
        if (auto* c = weakThis.get())
            c->updater.checkForUpdates (true);
    });
}

KorvController::~KorvController()
{
    // The worker uses this controller's preferences: it must end first.
    pluginCheckThread.reset();

    // A change still waiting for its autosave is written, and every save
    // finished, while the mapping data can still be taken from the model.
    flushPendingSave (false);
    masterReference.clear();

    listeners.call ([] (Listener& l) { l.controller = nullptr; });
}

KorvController::Listener::~Listener()
{
    if (controller != nullptr)
        controller->removeListener (this);
}

void KorvController::wireCallbacks()
{
    currentLookCallback = [this] (bool flag) { currentLookChanged (flag); };
    looksChangedCallback = [this]
    {
        broadcast ([] (Listener& l) { l.modelChanged(); });
        updatePreview();
    };
    toolsCallback = [this] { broadcast ([] (Listener& l) { l.toolsChanged(); }); };
    guideCallback = [this] { guideChanged(); };
    opacityCallback = [this] { guideOpacityChanged(); };
    opacityDraggedCallback = [this] { guideOpacityDragged(); };
    zoomCallback = [this] { broadcast ([] (Listener& l) { l.zoomChanged(); }); };
    zoomToFitCallback = [this] { broadcast ([] (Listener& l) { l.zoomToFitRequested(); }); };
    previewCallback = [this] { broadcast ([] (Listener& l) { l.previewSettingsChanged(); }); };
    owner = this;
    setItemStates (this);
    savedCallback = [this] (bool)
    {
        auto isSaved = saved;
        broadcast ([isSaved] (Listener& l) { l.dirtyStateChanged (isSaved); });
    };
    setupWatcher.onChanged = [this] { onSetupFileChanged(); };
}

void KorvController::addListener (Listener* listener)
{
    if (listener == nullptr)
        return;

    auto isNew = ! listeners.contains (listener);
    listeners.add (listener);
    listener->controller = this;

    if (isNew)
        listener->modelChanged();
}

void KorvController::removeListener (Listener* listener)
{
    if (listener == nullptr)
        return;

    listeners.remove (listener);

    // Its pointer would outlive this controller otherwise.
    if (listener->controller == this)
        listener->controller = nullptr;
}

bool KorvController::setSelection (juce::Array<juce::int64> ids, bool add, bool clearFirst)
{
    auto changed = ItemStateController::setSelection (ids, add, clearFirst);

    // No coverage run: what a focal covers does not depend on the selection.
    // A run would find what the last one found and report the focals that
    // cover the selection, which on a show's stage made the focal items of
    // every Look work out their covered parts again for each click. The
    // edits that make focals run the coverage themselves.
    if (changed)
        notifySelectionChanged();

    return changed;
}

void KorvController::selectionStateChanged()
{
    notifySelectionChanged();
    updateFocalCoverage();
}

void KorvController::notifySelectionChanged()
{
    // By index: a listener may register another while being told.
    auto& array = listeners.getListeners();

    for (int i = 0; i < array.size(); ++i)
        array.getUnchecked (i)->selectionChanged();
}

void KorvController::setLocked (juce::Array<juce::int64> ids, bool lock)
{
    for (auto id : ids)
        ItemStateController::setLocked (id, lock);

    getUndoManager().beginNewTransaction ("Update Lock State");
    selectionStateChanged();
    commit();
}

void KorvController::setFolded (juce::Array<juce::int64> ids, bool fold)
{
    for (auto id : ids)
        ItemStateController::setFolded (id, fold);

    getUndoManager().beginNewTransaction ("Update Fold State");
    selectionStateChanged();
    commit();
    updatePreview();
}

void KorvController::setHidden (juce::Array<juce::int64> ids, bool hide)
{
    for (auto id : ids)
        ItemStateController::setHidden (id, hide);

    getUndoManager().beginNewTransaction ("Update Visibility");
    selectionStateChanged();
    commit();
    updatePreview();
}

juce::String KorvController::getItemName (juce::int64 id) const
{
    if (auto* look = findLook (id))
        return look->getName();

    for (auto* look : looks)
        if (auto* focal = look->findFocal (id))
            return focal->getName();

    for (auto* screen : screens)
        for (auto* slice : screen->slices)
            if (slice->getUid() == id)
                return slice->getName();

    if (auto* guide = getGuide())
        if (guide->getUid() == id)
            return "Guide";

    return {};
}

void KorvController::selectFirstLook()
{
    if (auto* first = looks.getFirst())
        setCurrentLook (first->getUid());

    for (auto* look : looks)
        ItemStateController::setFolded (look->getUid(), look != looks.getFirst());

    broadcast ([] (Listener& l) { l.modelChanged(); });
}

void KorvController::currentLookChanged (bool exclusive)
{
    auto& array = listeners.getListeners();

    for (int i = 0; i < array.size(); ++i)
        array.getUnchecked (i)->currentLookChanged();

    // However another Look became current, the focals of the others leave
    // the selection: the user works on this Look now, and Delete, F and the
    // inspector must not act on a focal of a Look folded away.
    for (auto* look : looks)
    {
        auto isCurrent = look == getCurrentLook();

        if (exclusive)
            ItemStateController::setFolded (look->getUid(), ! isCurrent);

        if (! isCurrent)
            for (auto* focal : look->getFocals())
                if (isSelected (focal->getUid()))
                    ItemStateController::setSelection ({ focal->getUid() }, false, false);
    }

    selectionStateChanged();
    commit();
}

void KorvController::addLook()
{
    getUndoManager().beginNewTransaction ("Added New Look");
    LookController::addLook();
    commit();
}

void KorvController::removeLook (Look* look)
{
    // The Look's focals go with it (also those of the last Look, which
    // stays): their ids leave the selection before the panels are rebuilt,
    // so none shows, stores or acts on an item that no longer exists.
    if (looks.contains (look))
    {
        juce::Array<juce::int64> goneIds;

        for (auto* focal : look->getFocals())
            goneIds.add (focal->getUid());

        ItemStateController::setSelection (goneIds, false, false);
    }

    LookController::removeLook (look);
    getUndoManager().beginNewTransaction ("Removed Look");
    commit();
}

void KorvController::moveLook (int from, int to)
{
    LookController::moveLook (from, to);
    getUndoManager().beginNewTransaction ("Changed Look Order");
    commit();
}

void KorvController::duplicateLook (Look* look, int index)
{
    getUndoManager().beginNewTransaction ("Duplicated Look");
    LookController::duplicateLook (look, index);
}

void KorvController::changeFocalOrder (juce::Array<FocalSlice*>& focals, int lookIndex, int index)
{
    LookController::changeFocalOrder (focals, lookIndex, index);
    getUndoManager().beginNewTransaction ("Changed Focal Order");
    commit();
}

void KorvController::duplicateFocals (juce::Array<FocalSlice*>& focals, int lookIndex, int insertIndex)
{
    auto* look = getLook (lookIndex);

    if (look == nullptr)
        return;

    // An index past the end appends, as the Looks part does.
    insertIndex = juce::jlimit (0, look->getFocals().size(), insertIndex);
    LookController::duplicateFocals (focals, lookIndex, insertIndex);
    getUndoManager().beginNewTransaction ("Duplicated Focals");

    juce::Array<juce::int64> copies;

    for (int i = insertIndex; i < insertIndex + focals.size(); ++i)
        if (auto* copy = look->getFocals()[i])
        {
            copies.add (copy->getUid());
            ItemStateController::setFolded (copy->getUid(), true);
        }

    if (setSelection (copies, true, true))
    {
        // The copies cover what their originals cover.
        updateFocalCoverage();
        commit();
    }
}

void KorvController::regionOfInterestChanged()
{
    broadcast ([] (Listener& l) { l.modelChanged(); });
    setSelection ({}, false, true);
    getUndoManager().beginNewTransaction ("Changed Look Region Of Interest");
    commit();
}

void KorvController::lookNameChanged()
{
    // A name shows in a few places only; rebuilding every panel and the
    // stage for it would take far longer than a frame on a show's stage.
    auto* look = getCurrentLook();
    broadcast ([look] (Listener& l) { l.lookRenamed (look); });
    getUndoManager().beginNewTransaction ("Changed Look Name");
    commit();
}

void KorvController::lookScalerChanged()
{
    broadcast ([] (Listener& l) { l.modelChanged(); });
    getUndoManager().beginNewTransaction ("Changed Look To Scaler");
    commit();
}

void KorvController::lookResolutionChanged()
{
    // Sent from the last listener to the first, so the panels that were added
    // last (and show the resolution) update before the stage re-reads outlines.
    auto* look = getCurrentLook();
    auto& array = listeners.getListeners();

    {
        const juce::ScopedValueSetter<bool> oneStep (coverageJoinsTheEdit, true);

        for (int i = array.size(); --i >= 0;)
            if (i < array.size())
                array.getUnchecked (i)->focalsChanged (look, true);
    }

    getUndoManager().beginNewTransaction ("Look Resolution Changed");
    commit();
}

//==============================================================================
// Guide edits store only the guide and mark the document changed: no commit.
void KorvController::removeGuide()
{
    // Out of the selection before the panels are rebuilt, so none goes on
    // showing, or acting on, a guide that no longer exists.
    if (auto* guide = getGuide())
        ItemStateController::setSelection ({ guide->getUid() }, false, false);

    BackgroundGuideController::removeGuide();
}

void KorvController::guideChanged()
{
    if (auto* guide = getGuide())
    {
        setSelection ({ guide->getUid() }, true, true);
        broadcast ([] (Listener& l) { l.modelChanged(); });
        getUndoManager().beginNewTransaction ("Background Guide Added");
    }
    else
    {
        broadcast ([] (Listener& l) { l.modelChanged(); });
        getUndoManager().beginNewTransaction ("Background Guide Removed");
    }

    storeBackgroundGuide();
    // The selection moved to or from the guide in the same step.
    storeItemStates();
    markChanged();
    updatePreview();
}

void KorvController::guideOpacityChanged()
{
    getUndoManager().beginNewTransaction ("Background Guide Opacity Changed");
    broadcast ([] (Listener& l) { l.stageItemsChanged(); });
    storeBackgroundGuide();
    markChanged();
    updatePreview();
}

void KorvController::guideOpacityDragged()
{
    broadcast ([] (Listener& l) { l.stageItemsChanged(); });
    updatePreview();
}

void KorvController::storeBackgroundGuide()
{
    if (auto* guide = getGuide())
        setChild (guide->toValueTree());
    else
        removeChild (Ids::bgImage);
}

void KorvController::ensureDocumentChildren()
{
    // Created outside the undo history: a reload must never add undoable
    // steps, or undo would only ever undo those.
    for (auto* type : { "assFile", "arenaScreens", "looks", "state", "data", "bgImage" })
        if (! document.getChildWithName (type).isValid())
            document.appendChild (juce::ValueTree (type), nullptr);

    // A document always has a Look. Made here rather than by an undoable
    // "+ Look" during the load: undoing that would only make the reload add
    // it again, and undo would be stuck on it.
    auto looksTree = document.getChildWithName (Ids::looks);

    if (! looksTree.getChildWithName ("Look").isValid())
    {
        Look first;
        first.setName ("Look 1");
        looksTree.appendChild (first.toValueTree(), nullptr);
    }
}

KorvController::ReadAhead KorvController::readAhead (const juce::File& lastUsedFile)
{
    return readAhead (readDocumentBytes (lastUsedFile), std::nullopt, [] {});
}

KorvController::ReadAhead KorvController::readAhead (DocumentBytes lastUsed, std::optional<SetupBytes> setup,
                                                     const std::function<void()>& waitUntilFilesMayBeOpened)
{
    ReadAhead ahead;

    if (lastUsed.file != juce::File())
    {
        ahead.document = readDocument (std::move (lastUsed), minimumDocumentVersion);
        ahead.screensTree = ahead.document.tree.getChildWithName (Ids::arenaScreens);

        if (ahead.screensTree.isValid())
        {
            ahead.screens = readScreens (ahead.screensTree);
            ahead.coverage = coverageAhead (ahead.document.tree, ahead.screens);
        }
    }

    if (! ahead.document.tree.isValid())
    {
        if (! setup.has_value())
        {
            waitUntilFilesMayBeOpened();
            setup = readSetupBytes (findArenaFolder());
        }

        ahead.setupInUse = readSetupInUse (std::move (*setup), waitUntilFilesMayBeOpened);
        auto imported = importScreens (ahead.setupInUse->setup.screens);
        ahead.screensTree = imported.tree;
        ahead.screens.swapWith (imported.screens);
    }

    return ahead;
}

std::unique_ptr<FocalCoverage> KorvController::coverageAhead (const juce::ValueTree& document, const juce::OwnedArray<StageScreen>& screens)
{
    juce::OwnedArray<Look> looks;

    for (auto child : document.getChildWithName (Ids::looks))
        if (child.hasType ("Look"))
            looks.add (Look::fromValueTree (child).release());

    if (std::none_of (looks.begin(), looks.end(), [] (Look* look) { return ! look->getFocals().isEmpty(); }))
        return nullptr;

    ItemStateController states;
    states.restoreStates (document.getChildWithName (Ids::state));

    const auto stage = document.getChildWithName (Ids::assFile);
    const auto toStage = canvasToStage (stage.getProperty ("x", 0), stage.getProperty ("y", 0));

    // The same runs the controller's first coverage makes, in the same order.
    auto made = std::make_unique<FocalCoverage>();
    made->setSlices (coverableSlices (screens, states));
    std::vector<int> covered;

    for (auto* look : looks)
        for (auto* focal : look->getFocals())
            made->findCovered (focal->getUid(), focal->getShape(), focal->getTransform().transform.followedBy (toStage),
                               focal->cover, covered);

    return made;
}

std::optional<FileLess::ReadDocument> KorvController::documentOf (const std::optional<ReadAhead>& alreadyRead)
{
    if (! alreadyRead.has_value() || ! alreadyRead->document.tree.isValid())
        return std::nullopt;

    return alreadyRead->document;
}

void KorvController::restoreScreensOfDocument()
{
    auto tree = document.getChildWithName (Ids::arenaScreens);

    // Screens read ahead count only when made of this very tree, which
    // nothing has changed since: the document they came with was opened.
    if (screensReadAheadTree.isValid() && screensReadAheadTree == tree)
        adoptScreens (std::move (screensReadAhead));
    else
        restoreScreens (tree, [this] (const juce::ValueTree& screenTree) { return mayHaveChangedSinceRead (screenTree); });

    // The screens now hold what the document holds, as read from it.
    noteModelRead();
}

void KorvController::loadFromDocument()
{
    reloadModel (false);
}

void KorvController::reloadModel (bool readSelection)
{
    restoreSetupFile (document.getChildWithName (Ids::assFile));

    if (getStageWidth() != 0 || getStageHeight() != 0)
        restoreScreensOfDocument();
    else
        importStageFromArena();

    // What was read ahead serves the first load only.
    screensReadAhead.clear();
    screensReadAheadTree = {};
    setupReadAhead.reset();

    reloadPresets();

    // The item states are read before the Looks: a document without Looks
    // gets one through a commit, which would otherwise store empty states
    // over the document's own.
    // The guide is there before the Looks: their commit keeps only the
    // states of items that exist.
    replaceGuide (BackgroundSlice::fromValueTree (document.getChildWithName (Ids::bgImage), getGuide()));

    restoreStates (document.getChildWithName (Ids::state));
    restoreLooks (document.getChildWithName (Ids::looks));

    if (readSelection)
        restoreSelection();

    updateFocalCoverage();
    updatePreview();
    broadcast ([] (Listener& l) { l.modelChanged(); });
    setupWatcher.watch (getSetupFile());
}

void KorvController::importStageFromArena()
{
    const auto readAhead = setupReadAhead.has_value();
    auto inUse = readAhead ? std::move (*setupReadAhead) : readSetupInUse (findArenaFolder());
    setupReadAhead.reset();

    setSetupFile (inUse.file);
    setStageSize (inUse.setup.size.width, inUse.setup.size.height);
    auto arenaScreens = getOrCreateChild (Ids::arenaScreens);

    if (! (readAhead && takeScreensImportedAhead (arenaScreens)))
    {
        setScreens (inUse.setup.screens);
        storeScreensInto (arenaScreens, &getUndoManager());
    }

    setChild (storeStageReference());

    // The first import is where the document starts: it cannot be undone.
    getUndoManager().clearUndoHistory();
}

bool KorvController::takeScreensImportedAhead (juce::ValueTree arenaScreens)
{
    // The screens made ahead were stored into a tree of their own, as they
    // would be stored into an empty one: they move into the document's when
    // it is empty, keeping the slices' trees they remember.
    if (! screensReadAheadTree.isValid() || screensReadAheadTree.getParent().isValid()
         || arenaScreens.getNumChildren() != 0 || arenaScreens.getNumProperties() != 0)
        return false;

    adoptScreens (std::move (screensReadAhead));

    // The whole tree takes the empty one's place: its screens are walked
    // once, as it joins the document, not as each leaves one tree and joins
    // another. The first import is not undoable, so nothing is recorded.
    auto parent = arenaScreens.getParent();
    const auto index = parent.indexOf (arenaScreens);
    parent.removeChild (index, nullptr);
    parent.addChild (screensReadAheadTree, index, nullptr);
    return true;
}

juce::ValueTree KorvController::storeStageReference() const
{
    auto reference = storeSetupFile();

    if (reference.isValid())
        return reference;

    // No setup was found: the stage size is stored all the same, with an
    // empty setup name. Without it the stage would read back as 0 x 0, and
    // every reload (each undo and redo among them) would import again and
    // clear the whole undo history.
    return juce::ValueTree (Ids::assFile).setProperty ("name", juce::String(), nullptr)
                                         .setProperty ("x", getStageWidth(), nullptr)
                                         .setProperty ("y", getStageHeight(), nullptr);
}

void KorvController::documentLoaded()
{
    ensureDocumentChildren();
    loadFromDocument();
    selectFirstLook();
    broadcast ([] (Listener& l) { l.documentReloaded(); });

    // The document starts here: the commits that set it up (its first Look
    // made current, the selection left behind emptied) cannot be undone.
    getUndoManager().clearUndoHistory();
}

void KorvController::startNewDocument()
{
    // Told while the old items still exist, so that nothing that shows the
    // selection holds on to one when they are deleted.
    setSelection ({}, false, true);
    newDocument();
    clearStates();
    documentLoaded();
}

void KorvController::openDocument (const juce::File& file)
{
    loadDocument (file, [this] { documentLoaded(); });
}

void KorvController::commit()
{
    storeLooksIntoDocument (true);
    storeItemStates();
    markChanged();
}

void KorvController::forgetRemovedItems()
{
    // The Looks, their focals, the screens and the guide in a set made once;
    // the slices, thousands on a show's stage, through the stage's own index.
    std::unordered_set<juce::int64> others;

    for (auto* look : looks)
    {
        others.insert (look->getUid());

        for (auto* focal : look->getFocals())
            others.insert (focal->getUid());
    }

    for (auto* screen : getScreens())
        others.insert (screen->getId());

    if (auto* guide = getGuide())
        others.insert (guide->getUid());

    forgetIdsExcept ([this, &others] (juce::int64 id) { return others.count (id) != 0 || findSlice (id) != nullptr; });
}

void KorvController::storeLooksIntoDocument (bool undoable)
{
    // Only the Looks whose values changed since they were stored are written
    // out to be compared with the document: on a show's stage, writing the
    // text of all 16 Looks was a fifth of a click that selects a slice.
    setListChild (Ids::looks, looks.size(),
                  [this] (int i, juce::OutputStream& out) { looks.getUnchecked (i)->writeValueBits (out); },
                  [this] (int i) { return looks.getUnchecked (i)->toValueTree(); },
                  undoable);
}

// The mapping file is written straight from the model: the save thread builds
// it from a snapshot taken now, reusing the bytes of Looks that did not change.
FileLess::MappingFileMaker KorvController::prepareMappingFile()
{
    return [snapshot = std::make_shared<const MappingSnapshot> (takeMappingSnapshot()), writer = mappingWriter]
    {
        return writer->write (*snapshot);
    };
}

MappingSnapshot KorvController::takeMappingSnapshot() const
{
    return MappingSnapshot::of ({ getStageWidth(), getStageHeight(), getScreens(), getLooks(), hiddenIds,
                                  [this] (const juce::String& name) { return getPresetResolution (name); } });
}

void KorvController::storeStage()
{
    storeScreensInto (getOrCreateChild (Ids::arenaScreens), &getUndoManager());
    setChild (storeSetupFile());
    commit();
    updatePreview();
}

void KorvController::storeItemStates()
{
    // Whatever removed an item, its id goes with it.
    forgetRemovedItems();
    setChild (storeStates());
}

bool KorvController::reloadAfter (bool changed)
{
    if (! changed)
        return false;

    // The reload tells every listener once. The selection comes back as the
    // document held it at that step, so what the views show as selected is
    // what the next edit acts on and the next commit writes.
    reloadModel (true);
    markChanged();
    return true;
}

void KorvController::restoreSelection()
{
    juce::Array<juce::int64> stored;

    for (auto item : document.getChildWithName (Ids::state).getChildWithName ("selected"))
    {
        auto id = (juce::int64) item.getProperty ("id");

        // Written last id first.
        if (isItemOnStage (id) && ! stored.contains (id))
            stored.insert (0, id);
    }

    ItemStateController::setSelection (stored, true, true);
}

bool KorvController::isItemOnStage (juce::int64 id) const
{
    if (findSlice (id) != nullptr)
        return true;

    for (auto* look : looks)
        if (look->findFocal (id) != nullptr)
            return true;

    auto* guide = getGuide();
    return guide != nullptr && guide->getUid() == id;
}

bool KorvController::undo()
{
    return reloadAfter (getUndoManager().undo());
}

bool KorvController::redo()
{
    return reloadAfter (getUndoManager().redo());
}

//==============================================================================
int KorvController::onSetupFileChanged()
{
    auto previousFile = platform::fileFromStoredPath (document.getChildWithName (Ids::assFile)
                                                              .getProperty ("name").toString());
    auto [file, setup] = readSetupInUse (findArenaFolder());

    // Arena writes its files in place: a setup caught half-written does not
    // parse. Leave everything as it is; the finished write triggers again.
    if (! setup.wasRead)
        return 0;

    // Paths compare by this platform's rules, as the watcher's do.
    if (file != previousFile)
    {
        juce::Array<juce::int64> knownIds;

        for (auto child : document.getChildWithName (Ids::arenaScreens))
            knownIds.add (StageScreen::fromValueTree (child)->getId());

        auto sharesAScreen = std::any_of (setup.screens.begin(), setup.screens.end(),
                                          [&] (const ArenaScreen& s) { return knownIds.contains (s.uniqueId); });

        // A setup of another show reaches only the preview. The stage keeps
        // naming its own setup until the user relinks: were the other file
        // taken on here, the next stage edit would store it, and its next
        // change would then be merged into this stage as if it were ours.
        if (! sharesAScreen)
        {
            updatePreview();
            return 0;
        }
    }

    setSetupFile (file);

    auto oldWidth = getStageWidth(), oldHeight = getStageHeight();
    setStageSize (setup.size.width, setup.size.height);

    if (setup.screens.isEmpty())
    {
        startNewDocument();

        // Written like after any edit, or the plug-ins would go on mapping
        // the old show and the new file would stay empty. The new document
        // starts here: nothing of this can be undone.
        commit();
        getUndoManager().clearUndoHistory();
        return 0;
    }

    auto matched = mergeScreenSetup (setup.screens, setup.size.width - oldWidth, setup.size.height - oldHeight);
    setupWatcher.watch (file);
    storeStage();
    broadcast ([] (Listener& l) { l.modelChanged(); });
    return matched;
}

int KorvController::mergeScreenSetup (const juce::Array<ArenaScreen>& parsedScreens, int deltaWidth, int deltaHeight)
{
    SetupMerger merger (getScreens());
    setScreens (parsedScreens);
    reloadPresets();
    return merger.applyTo (getScreens(), deltaWidth, deltaHeight);
}

void KorvController::relink()
{
    auto previousCount = getSliceCount();

    auto [file, setup] = readSetupInUse (findArenaFolder());
    setSetupFile (file);
    setupWatcher.watch (file);

    auto oldWidth = getStageWidth(), oldHeight = getStageHeight();
    setStageSize (setup.size.width, setup.size.height);

    auto matched = mergeScreenSetup (setup.screens, setup.size.width - oldWidth, setup.size.height - oldHeight);

    DialogManager::getInstance()->showMessage ("Stage relinked...",
                                               relinkMessage (matched, previousCount, getSliceCount()),
                                               { "OK" });

    getUndoManager().beginNewTransaction ("Relink");
    setChild (storeStageReference());
    storeScreensInto (getOrCreateChild (Ids::arenaScreens), &getUndoManager());
    broadcast ([] (Listener& l) { l.modelChanged(); });
    commit();
}

juce::String KorvController::relinkMessage (int matched, int previousCount, int newCount)
{
    juce::String message ("Relinked " + juce::String (matched) + " out of " + juce::String (previousCount) + " slices.");

    if (newCount > matched)
        message << " " << (newCount - matched) << " new slices created.";

    return message;
}

void KorvController::resetSlices()
{
    resetSliceTransforms (getSelectedIds());
    selectionStateChanged();
    getUndoManager().beginNewTransaction ("Reset Slices");
    storeStage();
}

void KorvController::stageItemsMoving()
{
    broadcast ([] (Listener& l) { l.stageItemsChanged(); });
    updateFocalCoverage();
    itemsMoved = true;
}

void KorvController::finishMoveStageItems()
{
    // A click without any step moved nothing.
    if (! itemsMoved)
        return;

    broadcast ([] (Listener& l) { l.stageItemsChanged(); });
    updateFocalCoverage();
    getUndoManager().beginNewTransaction ("Move Stage Items");
    storeStage();

    if (auto* guide = getGuide(); guide != nullptr && isSelected (guide->getUid()))
        storeBackgroundGuide();

    itemsMoved = false;
}

bool KorvController::checkPlugins (const std::function<bool()>& shouldStop)
{
    PluginCheckUi ui;
    PluginInstaller installer (findArenaFolder(), ui);
    installer.shouldStop = shouldStop;

    if (! installer.installOrUpdate (arePluginsOutdated()))
        return false;

    // Recorded only once the plug-ins are verified in place, so a failed or
    // interrupted install is tried again at the next start.
    return setPluginsVersion();
}

//==============================================================================
// Focal operations
//==============================================================================
namespace
{
    // The centre of the stage canvas: focals are placed in canvas units, and
    // twins mirror about the vertical line through it.
    constexpr float canvasCentre = 46340.0f;

    // One region a new focal is made around: the whole selection, or one
    // selected item (with its id) while Alt is held.
    struct FocalFrame
    {
        juce::Rectangle<float> bounds;
        float rotation = 0.0f;
        juce::String name;
        juce::int64 itemId = 0;
        bool forOneItem = false;
    };
}

void KorvController::addFocal()
{
    auto oneFocalPerItem = juce::ModifierKeys::currentModifiers.isAltDown();
    auto* look = getCurrentLook();
    auto* manager = getTransformerManager<TransformerManager>();

    juce::Array<TransformableComponent*> selectedItems;

    if (manager != nullptr)
        selectedItems = manager->getSelectedItems();

    // The frame of an empty selection is a leftover rectangle, not a region
    // the user chose: no focal is made, and no step is named, or the next
    // edit would be listed for undo as a focal that never existed. One focal
    // per item of nothing is nothing, and that empties the selection.
    if (look == nullptr || selectedItems.isEmpty())
    {
        if (oneFocalPerItem)
            setSelection ({}, false, true);

        return;
    }

    getUndoManager().beginNewTransaction ("Add Focal");

    // A Look on an input preset shapes its focals like the preset's first slice.
    auto width = look->getWidth(), height = look->getHeight();
    juce::ValueTree presetSlice;

    if (look->hasPreset())
    {
        auto sliceNames = getPresetSliceNames (look->getRoiFile());

        if (! sliceNames.isEmpty())
            presetSlice = getPresetSlice (look->getRoiFile(), sliceNames[0]);

        if (auto slice = ArenaSlice::fromValueTree (presetSlice))
        {
            auto bounds = slice->getShape().getBounds();

            if (juce::roundToInt (bounds.getWidth()) > 0 && juce::roundToInt (bounds.getHeight()) > 0)
            {
                width = juce::roundToInt (bounds.getWidth());
                height = juce::roundToInt (bounds.getHeight());
            }
        }
    }

    juce::Array<juce::int64> selectedBefore;

    for (auto* item : selectedItems)
        selectedBefore.add (itemIdFromText (item->getComponentID()));

    juce::Array<FocalFrame> frames;

    if (oneFocalPerItem)
    {
        for (int i = 0; i < selectedItems.size(); ++i)
        {
            auto* item = selectedItems.getUnchecked (i);
            frames.add ({ item->getUnrotatedOutline().getBounds(), item->getRotation(),
                          item->getName(), selectedBefore[i], true });
        }
    }
    else
    {
        frames.add ({ manager->getUnrotatedOutline().getBounds(), manager->getRotation(),
                      selectedItems.size() == 1 ? selectedItems.getFirst()->getName() : juce::String(),
                      0, false });
    }

    juce::Array<FocalSlice*> made;
    juce::Array<juce::int64> madeIds;

    for (auto& frame : frames)
    {
        auto focal = FocalSlice::fromLookSize (width, height, frame.bounds, frame.rotation);

        if (presetSlice.isValid())
            focal->setInputSlice (presetSlice);

        // Look::addFocal names the focal by count and drops the screen
        // binding without deleting the focals (as Look::setScaler would).
        auto* added = look->addFocal (std::move (focal));

        if (frame.name.isNotEmpty())
            added->setName ("Focal " + frame.name);

        ItemStateController::setFolded (added->getUid(), true);
        made.add (added);
        madeIds.add (added->getUid());
    }

    ItemStateController::setFolded (look->getUid(), false);
    broadcast ([look] (Listener& l) { l.focalsChanged (look, false); });

    // Fills the new focals' coveredIds.
    setSelection (madeIds, true, true);
    updateFocalCoverage();

    for (int i = 0; i < made.size(); ++i)
    {
        auto* focal = made.getUnchecked (i);
        auto& frame = frames.getReference (i);
        auto excludedAny = false;

        for (auto id : focal->coveredIds)
        {
            if (selectedBefore.contains (id) && ! (frame.forOneItem && id != frame.itemId))
                continue;

            focal->excludedIds.addIfNotAlreadyThere (id);
            excludedAny = true;
        }

        // Told once its exclusions are all made: each listener reads them
        // whole, and a focal covering dozens of slices was otherwise worked
        // out again by every listener for each of them.
        if (excludedAny)
            broadcast ([focal] (Listener& l) { l.focalPropertiesChanged (focal); });
    }

    commit();
}

void KorvController::updateFocalCoverage()
{
    // Without a focal in any Look nothing is covered, and preparing every
    // slice for the tests (the dearest part of a start on a large stage)
    // can wait for the first focal; the slices are compared with those of
    // the last run then, as after any other change.
    auto anyFocal = std::any_of (looks.begin(), looks.end(), [] (Look* look) { return ! look->getFocals().isEmpty(); });

    if (! anyFocal)
        return;

    const auto toStage = canvasToStage (getStageWidth(), getStageHeight());
    const auto coverable = coverableSlices (screens, *this);
    coverage->setSlices (coverable);

    juce::Array<FocalSlice*> reported;
    std::vector<int> covered;

    for (auto* look : looks)
    {
        for (auto* focal : look->getFocals())
        {
            auto before = focal->coveredIds;
            focal->coveredIds.clearQuick();

            coverage->findCovered (focal->getUid(), focal->getShape(), focal->getTransform().transform.followedBy (toStage),
                                   focal->cover, covered);

            auto coversSelection = false;

            for (auto position : covered)
            {
                auto id = coverable.getUnchecked (position)->getUid();
                focal->coveredIds.addIfNotAlreadyThere (id);
                coversSelection = coversSelection || isSelected (id);
            }

            if (focal->coveredIds != before || isSelected (focal->getUid()) || coversSelection)
                reported.add (focal);
        }
    }

    for (auto* focal : reported)
        broadcast ([focal] (Listener& l) { l.focalPropertiesChanged (focal); });
}

juce::Array<const ArenaSlice*> KorvController::coverableSlices (const juce::OwnedArray<StageScreen>& screens,
                                                                const ItemStateController& states)
{
    juce::Array<const ArenaSlice*> coverable;

    for (auto* screen : screens)
        if (! states.isFolded (screen->getId()))
            for (auto* slice : screen->slices)
                if (! states.isHidden (slice->getUid()))
                    coverable.add (slice);

    return coverable;
}

juce::AffineTransform KorvController::canvasToStage (int stageWidth, int stageHeight)
{
    return juce::AffineTransform::translation ((float) (stageWidth / 2) - canvasCentre,
                                               (float) (stageHeight / 2) - canvasCentre);
}

void KorvController::changeFocalCoverage (const juce::Array<FocalSlice*>& focals, bool shouldCommit)
{
    for (auto* focal : focals)
        broadcast ([focal] (Listener& l) { l.focalPropertiesChanged (focal); });

    if (! shouldCommit || coverageJoinsTheEdit)
        return;

    getUndoManager().beginNewTransaction ("Change Focal Coverage");
    commit();
}

//==============================================================================
void KorvController::placeAsTwin (FocalSlice& twin, const FocalSlice& source)
{
    auto placement = source.getTransform();
    auto centre = source.getShape().getBounds().transformedBy (placement.transform).getCentre();
    auto rotation = placement.rotation;

    if (source.twinOrientation == 1)
    {
        placement.transform = placement.transform.rotated (-2.0f * rotation, centre.x, centre.y);
        rotation = -rotation;
    }

    placement.transform = placement.transform.translated ((canvasCentre - centre.x) * 2.0f, 0.0f);
    placement.rotation = rotation;
    twin.setTransform (placement);
}

juce::String KorvController::makeTwinName (const juce::String& sourceName)
{
    return appendCountedWord (sourceName, " Twin");
}

void KorvController::changeFocalOptions()
{
    juce::Array<FocalSlice*> toUnlink;

    for (auto* look : looks)
    {
        // Twins made in this turn join the Look only after its own focals.
        juce::Array<FocalSlice*> focalsBefore;

        for (auto* focal : look->getFocals())
            focalsBefore.add (focal);

        juce::OwnedArray<FocalSlice> newTwins;

        for (auto* focal : focalsBefore)
        {
            auto* partner = focal->getTwinFocal();

            if (focal->twin == 1 && partner != nullptr)
            {
                placeAsTwin (*partner, *focal);

                // Only the twin's own stage item hears of the new placement.
                if (auto* item = partner->getStageItem())
                {
                    item->setOutline (partner->getShape(), partner->getTransform());

                    if (auto* itemListener = dynamic_cast<Listener*> (item))
                        itemListener->focalPropertiesChanged (partner);
                }
            }
            else if (focal->twin == 1)
            {
                auto* newTwin = newTwins.add (new FocalSlice (*focal));
                focal->setTwin (newTwin);
                placeAsTwin (*newTwin, *focal);
                newTwin->setTwin (focal);
                newTwin->setName (makeTwinName (focal->getName()));
                ItemStateController::setFolded (newTwin->getUid(), true);
            }
            else if (partner != nullptr)
            {
                toUnlink.add (focal);
            }
        }

        auto& focals = look->getFocals();

        while (! newTwins.isEmpty())
            focals.add (newTwins.removeAndReturn (0));
    }

    for (auto* focal : toUnlink)
    {
        auto* partner = focal->getTwinFocal();
        focal->setTwin (nullptr);

        // A partner left pointing at this focal would be linked again by the
        // next load: it becomes an ordinary focal as well.
        if (partner != nullptr && partner->getTwinFocal() == focal)
            partner->setTwin (nullptr);
    }

    {
        const juce::ScopedValueSetter<bool> oneStep (coverageJoinsTheEdit, true);
        notifySelectionChanged();
        updateFocalCoverage();

        if (auto* look = getCurrentLook())
            broadcast ([look] (Listener& l) { l.focalsChanged (look, true); });
    }

    getUndoManager().beginNewTransaction ("Change Focal Options");
    commit();
}

void KorvController::focalNameChanged (FocalSlice* focal)
{
    if (focal != nullptr)
        broadcast ([focal] (Listener& l) { l.focalPropertiesChanged (focal); });

    getUndoManager().beginNewTransaction ("Focal Name Changed");
    commit();
}

void KorvController::removeSelectedFocals()
{
    juce::Array<FocalSlice*> selectedFocals;

    for (auto* look : looks)
        for (auto* focal : look->getFocals())
            if (isSelected (focal->getUid()))
                selectedFocals.add (focal);

    removeFocals (selectedFocals);
}

void KorvController::removeFocals (const juce::Array<FocalSlice*>& focals)
{
    juce::Array<juce::int64> removedIds;

    for (auto* focal : focals)
    {
        // Found by address before it is touched: a focal listed twice, or
        // one no Look holds, is never dereferenced after its deletion.
        Look* holder = nullptr;

        for (auto* look : looks)
            if (look->getFocals().contains (focal))
                holder = look;

        if (holder == nullptr)
            continue;

        if (auto* partner = focal->getTwinFocal())
            partner->setTwin (nullptr);

        removedIds.add (focal->getUid());
        broadcast ([focal] (Listener& l) { l.focalRemoved (focal); });
        holder->removeFocal (focal);
        broadcast ([holder] (Listener& l) { l.focalsChanged (holder, false); });
    }

    getUndoManager().beginNewTransaction ("Remove Focal(s)");
    setSelection (removedIds, false, false);

    // Reports the focals left selected, among them a partner whose twin
    // options the removal reset.
    updateFocalCoverage();
    notifySelectionChanged();
    commit();
}

void KorvController::duplicateFocals (const juce::Array<TransformableComponent*>& draggedItems)
{
    getUndoManager().beginNewTransaction ("Duplicate Focal(s)");

    juce::Array<Look*> touchedLooks;
    juce::Array<juce::int64> copyIds;
    duplicateFocalItems (draggedItems, touchedLooks, copyIds);

    for (auto* look : touchedLooks)
        broadcast ([look] (Listener& l) { l.focalsChanged (look, false); });

    setSelection (copyIds, true, true);
    updateFocalCoverage();
    commit();
}
