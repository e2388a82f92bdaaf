#pragma once

#include "app/StageController.h"
#include "app/LookController.h"
#include "app/ItemStateController.h"
#include "app/ToolController.h"
#include "app/BackgroundGuideController.h"
#include "app/InputSliceController.h"
#include "app/PreviewController.h"
#include "app/FileLess.h"
#include "resolume/OutputSetupWatcher.h"
#include "update/Updater.h"

class FocalSlice;

// The one owner of the model. Its controller parts are its bases; the
// interface follows every change through KorvController::Listener.
class KorvController : public StageController,
                       public LookController,
                       public ItemStateController,
                       public ToolController,
                       public BackgroundGuideController,
                       public InputSliceController,
                       public PreviewController,
                       public FileLess
{
public:
    // Tests build the controller without the start-up jobs.
    enum class StartupJobs { run, skip };

    explicit KorvController (StartupJobs jobs = StartupJobs::run);
    ~KorvController() override;

    class Listener
    {
    public:
        virtual ~Listener() = default;

        virtual void selectionChanged() {}
        virtual void stageItemsChanged() {}
        virtual void currentLookChanged() {}
        virtual void focalsChanged (Look*, bool /*refreshOutlines*/) {}
        virtual void focalPropertiesChanged (FocalSlice*) {}
        virtual void focalRemoved (FocalSlice*) {}
        virtual void zoomChanged() {}
        virtual void zoomToFitRequested() {}
        virtual void toolsChanged() {}
        virtual void previewSettingsChanged() {}
        virtual void modelChanged() {}
        virtual void documentReloaded() {}
        virtual void dirtyStateChanged (bool /*saved*/) {}

        KorvController* controller = nullptr;
    };

    void addListener (Listener* listener);
    void removeListener (Listener* listener);
    int getNumListeners() const  { return listeners.size(); }

    // Sends a callback to every listener in the order they were added.
    template <typename Callback>
    void broadcast (Callback&& callback)  { listeners.call (std::forward<Callback> (callback)); }

    void notifySelectionChanged();
    void currentLookChanged (bool);
    void lookResolutionChanged (Look* look);

    void guideChanged();
    void guideOpacityChanged();

    // Rebuilds the whole model from the document tree; it only reads the tree.
    void loadFromDocument();
    void documentLoaded();
    void openDocument (const juce::File& file);
    void selectFirstLook();

    // Writes the Looks, the item states and fresh mapping data into the
    // document and marks it changed.
    void commit();
    void storeStage();
    void storeBackgroundGuide();
    void storeItemStates();
    bool undo();
    bool redo();

    //==============================================================================
    // Arena link: following Arena's setup, relinking, and storing stage moves.

    // Called by the setup watcher: reads Arena's setup again and merges it
    // into the stage. Returns how many slices kept their place.
    int onSetupFileChanged();

    // Rebuilds the screens from the parsed setup; every new slice that stands
    // for a slice already on the stage takes that slice's place, shifted by
    // half the change of the stage size. Returns how many did.
    int mergeScreenSetup (const juce::Array<ArenaScreen>& parsedScreens, int deltaWidth, int deltaHeight);

    // Links the stage to Arena's current setup again and tells the user how
    // many slices kept their place.
    void relink();

    // Puts the selected slices back where Arena has them.
    void resetSlices();

    // Each step of a move, scale or rotate gesture on the stage, and its end.
    void stageItemsMoving();
    void finishMoveStageItems();

    // "Relinked 3 out of 4 slices. 2 new slices created."
    static juce::String relinkMessage (int matched, int previousCount, int newCount);

    OutputSetupWatcher& getSetupWatcher()  { return setupWatcher; }

    // Checks and installs the effect plug-ins; runs on the start-up worker.
    bool checkPlugins (const std::function<bool()>& shouldStop);

    bool advancedMode = false;
    bool itemsMoved = false;

private:
    class PluginCheckThread;

    void wireCallbacks();
    void ensureDocumentChildren();
    void importStageFromArena();
    bool reloadAfter (bool changed);

    // Arena link hooks for parts that are still being finished: the focal
    // coverage, the selection broadcast with its coverage update, the input
    // presets and the background guide's selection.
    void updateFocalCoverageHook();
    void selectionStateChangedHook();
    void reloadInputPresetsHook();
    bool isGuideSelectedHook() const;

    juce::ListenerList<Listener> listeners;
    OutputSetupWatcher setupWatcher;
    Updater updater;
    std::unique_ptr<PluginCheckThread> pluginCheckThread;

    JUCE_DECLARE_WEAK_REFERENCEABLE (KorvController)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvController)
};
