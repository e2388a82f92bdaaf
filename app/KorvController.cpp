#include "app/KorvController.h"
#include "app/Identifiers.h"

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
    wireCallbacks();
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

void KorvController::loadFromDocument()
{
}

void KorvController::documentLoaded()
{
    loadFromDocument();
    selectFirstLook();
    broadcast ([] (Listener& l) { l.documentReloaded(); });
}

void KorvController::selectFirstLook()
{
}

bool KorvController::checkPlugins (const std::function<bool()>& shouldStop)
{
    juce::ignoreUnused (shouldStop);
    return false;
}
