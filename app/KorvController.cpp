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

void KorvController::notifySelectionChanged()
{
    auto& array = listeners.getListeners();

    for (int i = 0; i < array.size(); ++i)
        array.getUnchecked (i)->selectionChanged();
}

void KorvController::currentLookChanged (bool)
{
    auto& array = listeners.getListeners();

    for (int i = 0; i < array.size(); ++i)
        array.getUnchecked (i)->currentLookChanged();
}

void KorvController::lookResolutionChanged (Look* look)
{
    // Sent from the last listener to the first, so the panels that were added
    // last (and show the resolution) update before the stage re-reads outlines.
    auto& array = listeners.getListeners();

    for (int i = array.size(); --i >= 0;)
        if (i < array.size())
            array.getUnchecked (i)->focalsChanged (look, true);
}

void KorvController::guideChanged()
{
    broadcast ([] (Listener& l) { l.modelChanged(); });
    getUndoManager().beginNewTransaction (hasGuide() ? "Background Guide Added" : "Background Guide Removed");
    markChanged();
    updatePreview();
}

void KorvController::guideOpacityChanged()
{
    getUndoManager().beginNewTransaction ("Background Guide Opacity Changed");
    broadcast ([] (Listener& l) { l.stageItemsChanged(); });
    markChanged();
    updatePreview();
}

void KorvController::ensureDocumentChildren()
{
    // Created outside the undo history: a reload must never add undoable
    // steps, or undo would only ever undo those.
    for (auto* type : { "assFile", "arenaScreens", "looks", "state", "data", "bgImage" })
        if (! document.getChildWithName (type).isValid())
            document.appendChild (juce::ValueTree (type), nullptr);
}

void KorvController::loadFromDocument()
{
    restoreSetupFile (document.getChildWithName (Ids::assFile));

    if (getStageWidth() != 0 || getStageHeight() != 0)
        restoreScreens (document.getChildWithName (Ids::arenaScreens));
    else
        importStageFromArena();

    restoreStates (document.getChildWithName (Ids::state));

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

void KorvController::storeBackgroundGuide()
{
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

void KorvController::selectFirstLook()
{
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
    reloadInputPresetsHook();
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
    selectionStateChangedHook();
    getUndoManager().beginNewTransaction ("Reset Slices");
    storeStage();
}

void KorvController::stageItemsMoving()
{
    broadcast ([] (Listener& l) { l.stageItemsChanged(); });
    updateFocalCoverageHook();
    itemsMoved = true;
}

void KorvController::finishMoveStageItems()
{
    // A click without any step moved nothing.
    if (! itemsMoved)
        return;

    broadcast ([] (Listener& l) { l.stageItemsChanged(); });
    updateFocalCoverageHook();
    getUndoManager().beginNewTransaction ("Move Stage Items");
    storeStage();

    if (hasGuide() && isGuideSelectedHook())
        storeBackgroundGuide();

    itemsMoved = false;
}

void KorvController::updateFocalCoverageHook()
{
    // Recomputes which slices each focal covers, once focals exist.
}

void KorvController::selectionStateChangedHook()
{
    notifySelectionChanged();
    updateFocalCoverageHook();
}

void KorvController::reloadInputPresetsHook()
{
    // Reads the input presets again, once the preset part holds them.
}

bool KorvController::isGuideSelectedHook() const
{
    // The guide part does not expose its guide's id yet.
    return false;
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
