#include "app/KorvController.h"
#include "app/Identifiers.h"
#include "app/PluginCheckUi.h"
#include "resolume/ArenaSetupReader.h"
#include "resolume/PluginInstaller.h"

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

void KorvController::onSetupFileChanged()
{
}

void KorvController::selectFirstLook()
{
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
