#include "app/KorvController.h"
#include "app/Identifiers.h"
#include "app/PluginCheckUi.h"
#include "app/SetupMerger.h"
#include "resolume/ArenaSetupReader.h"
#include "resolume/PluginInstaller.h"
#include "platform/StoredPaths.h"
#include "ui/toolkit/DialogManager.h"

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

KorvController::KorvController (StartupJobs jobs)
    : FileLess ("1.1.0")
{
    setItemStates (this);
    setLookPartners (this, this);
    wireCallbacks();
    ensureDocumentChildren();
    loadFromDocument();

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
    masterReference.clear();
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
    listeners.remove (listener);
}

bool KorvController::setSelection (juce::Array<juce::int64> ids, bool add, bool clearFirst)
{
    auto changed = ItemStateController::setSelection (ids, add, clearFirst);

    if (changed)
        selectionStateChanged();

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

    if (exclusive)
    {
        for (auto* look : looks)
        {
            auto isCurrent = look == getCurrentLook();
            ItemStateController::setFolded (look->getUid(), ! isCurrent);

            if (! isCurrent)
                for (auto* focal : look->getFocals())
                    if (isSelected (focal->getUid()))
                        setSelection ({ focal->getUid() }, false, false);
        }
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
        commit();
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
    broadcast ([] (Listener& l) { l.modelChanged(); });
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

    for (int i = array.size(); --i >= 0;)
        if (i < array.size())
            array.getUnchecked (i)->focalsChanged (look, true);

    getUndoManager().beginNewTransaction ("Look Resolution Changed");
    commit();
}

void KorvController::updateFocalCoverage()
{
}

//==============================================================================
// Guide edits store only the guide and mark the document changed: no commit.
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

void KorvController::loadFromDocument()
{
    restoreSetupFile (document.getChildWithName (Ids::assFile));

    if (getStageWidth() != 0 || getStageHeight() != 0)
        restoreScreens (document.getChildWithName (Ids::arenaScreens));
    else
        importStageFromArena();

    reloadPresets();

    // The item states are read before the Looks: a document without Looks
    // gets one through a commit, which would otherwise store empty states
    // over the document's own.
    restoreStates (document.getChildWithName (Ids::state));
    restoreLooks (document.getChildWithName (Ids::looks));

    replaceGuide (BackgroundSlice::fromValueTree (document.getChildWithName (Ids::bgImage)));

    updateFocalCoverage();
    updatePreview();
    broadcast ([] (Listener& l) { l.modelChanged(); });
    setupWatcher.watch (getSetupFile());
}

void KorvController::importStageFromArena()
{
    auto setup = findScreenSetupFile (findArenaFolder());
    setSetupFile (setup);

    auto size = readCompositionSize (setup);
    setStageSize (size.width, size.height);
    setScreens (readArenaScreens (setup));

    setChild (storeScreens());
    setChild (storeSetupFile());

    // The first import is where the document starts: it cannot be undone.
    getUndoManager().clearUndoHistory();
}

void KorvController::documentLoaded()
{
    ensureDocumentChildren();
    loadFromDocument();
    selectFirstLook();
    broadcast ([] (Listener& l) { l.documentReloaded(); });
}

void KorvController::openDocument (const juce::File& file)
{
    loadDocument (file, [this] { documentLoaded(); });
}

void KorvController::commit()
{
    setChild (storeLooks());
    setChild (storeStates());
    markChanged();
}

void KorvController::storeStage()
{
    setChild (storeScreens());
    setChild (storeSetupFile());
    commit();
    updatePreview();
}

void KorvController::storeItemStates()
{
    setChild (storeStates());
}

bool KorvController::reloadAfter (bool changed)
{
    if (! changed)
        return false;

    loadFromDocument();
    broadcast ([] (Listener& l) { l.modelChanged(); });
    markChanged();
    return true;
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
    auto file = findScreenSetupFile (findArenaFolder());
    auto setup = readArenaSetup (file);

    // Arena writes its files in place: a setup caught half-written does not
    // parse. Leave everything as it is; the finished write triggers again.
    if (! setup.wasRead)
        return 0;

    setSetupFile (file);

    // Paths compare by this platform's rules, as the watcher's do.
    if (file != previousFile)
    {
        juce::Array<juce::int64> knownIds;

        for (auto child : document.getChildWithName (Ids::arenaScreens))
            knownIds.add (StageScreen::fromValueTree (child)->getId());

        auto sharesAScreen = std::any_of (setup.screens.begin(), setup.screens.end(),
                                          [&] (const ArenaScreen& s) { return knownIds.contains (s.uniqueId); });

        // A setup of another show: the stage stays as it is.
        if (! sharesAScreen)
        {
            updatePreview();
            return 0;
        }
    }

    auto oldWidth = getStageWidth(), oldHeight = getStageHeight();
    setStageSize (setup.size.width, setup.size.height);

    if (setup.screens.isEmpty())
    {
        newDocument();
        ensureDocumentChildren();
        loadFromDocument();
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

    auto file = findScreenSetupFile (findArenaFolder());
    setSetupFile (file);
    setupWatcher.watch (file);

    auto setup = readArenaSetup (file);
    auto oldWidth = getStageWidth(), oldHeight = getStageHeight();
    setStageSize (setup.size.width, setup.size.height);

    auto matched = mergeScreenSetup (setup.screens, setup.size.width - oldWidth, setup.size.height - oldHeight);

    DialogManager::getInstance()->showMessage ("Stage relinked...",
                                               relinkMessage (matched, previousCount, getSliceCount()),
                                               { "OK" });

    getUndoManager().beginNewTransaction ("Relink");
    setChild (storeSetupFile());
    setChild (storeScreens());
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
