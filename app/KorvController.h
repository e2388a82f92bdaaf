#pragma once

#include "app/StageController.h"
#include "app/LookController.h"
#include "app/ItemStateController.h"
#include "app/ToolController.h"
#include "app/BackgroundGuideController.h"
#include "app/InputSliceController.h"
#include "app/PreviewController.h"
#include "app/FileLess.h"
#include "resolume/ArenaSetupReader.h"
#include "resolume/MappingSnapshot.h"
#include "resolume/OutputSetupWatcher.h"
#include "update/Updater.h"

class FocalSlice;
class FocalCoverage;
class MappingDataWriter;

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

    // The oldest document version this program opens.
    static inline const juce::String minimumDocumentVersion { "1.1.0" };

    // What a start reads before the controller exists (on a worker, while
    // the window is made). With a last used document: the document, and the
    // screens of its "arenaScreens" tree. Without one, or when it cannot be
    // read, the start imports Arena's setup: the setup in use, its screens
    // and a tree of them, as the import would make them.
    //
    // With a document whose Looks have focals, it also works out what they
    // cover: the controller's first coverage run then finds every answer
    // already made, and only checks that the slices and focals it was made
    // from are the ones the document gave it.
    struct ReadAhead
    {
        ReadAhead();
        ReadAhead (ReadAhead&&) noexcept;
        ReadAhead& operator= (ReadAhead&&) noexcept;
        ~ReadAhead();

        ReadDocument document;
        juce::ValueTree screensTree;
        juce::OwnedArray<StageScreen> screens;
        std::optional<SetupInUse> setupInUse;
        std::unique_ptr<FocalCoverage> coverage;
    };

    // Touches nothing but the files and what it makes of them, so it may run
    // on any thread.
    static ReadAhead readAhead (const juce::File& lastUsedFile);

    // The same from the bytes read beforehand: the document's, and when
    // there is no document Arena's "AdvancedOutput.xml" too. The document is
    // parsed and its screens made, or the setup imported from those bytes,
    // without opening a file. Only when the setup must be read from files
    // (no bytes of it were read, or they name a preset) is
    // waitUntilFilesMayBeOpened called first.
    static ReadAhead readAhead (DocumentBytes lastUsed, std::optional<SetupBytes> setup,
                                const std::function<void()>& waitUntilFilesMayBeOpened);

    // The last used document is opened; alreadyRead saves reading it again
    // when it is that document (see FileLess), and restoring its screens
    // again while they were made of the very tree the document holds.
    explicit KorvController (StartupJobs jobs = StartupJobs::run, std::optional<ReadAhead> alreadyRead = std::nullopt);
    ~KorvController() override;

    // A listener that is destroyed leaves the list it is on; a controller
    // that is destroyed first clears the pointer of every listener it still has.
    class Listener
    {
    public:
        virtual ~Listener();

        virtual void selectionChanged() {}
        virtual void stageItemsChanged() {}
        virtual void currentLookChanged() {}
        virtual void focalsChanged (Look*, bool /*refreshOutlines*/) {}
        virtual void focalPropertiesChanged (FocalSlice*) {}
        virtual void focalRemoved (FocalSlice*) {}
        // Only the Look's name changed: nothing else needs building again.
        virtual void lookRenamed (Look*) {}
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

    //==============================================================================
    // Selection, item states and Looks: each edit broadcasts, names its undo
    // transaction and commits.
    bool setSelection (juce::Array<juce::int64> ids, bool add, bool clearFirst) override;
    void selectionStateChanged();
    void notifySelectionChanged();

    // These hide the item-state part's plain setters on purpose: a call such
    // as setLocked ({ id }, true) must reach the edit (undo step, broadcast,
    // commit), never silently change the flag alone. The controller's own code
    // reaches the plain setters by naming ItemStateController.
    void setLocked (juce::Array<juce::int64> ids, bool lock);
    void setFolded (juce::Array<juce::int64> ids, bool fold);
    void setHidden (juce::Array<juce::int64> ids, bool hide);

    juce::String getItemName (juce::int64 id) const;

    void currentLookChanged (bool exclusive);
    void addLook() override;
    void removeLook (Look* look) override;
    void moveLook (int from, int to) override;
    void duplicateLook (Look* look, int index) override;
    void changeFocalOrder (juce::Array<FocalSlice*>& focals, int lookIndex, int index) override;
    void duplicateFocals (juce::Array<FocalSlice*>& focals, int lookIndex, int insertIndex) override;

    void regionOfInterestChanged();
    void lookNameChanged();
    void lookScalerChanged();
    void lookResolutionChanged();

    // The guide leaves the selection as it goes.
    void removeGuide() override;
    void guideChanged();
    void guideOpacityChanged();
    // A step of an opacity drag: shown on the stage and in the preview,
    // stored only when the drag ends.
    void guideOpacityDragged();
    // Writes the guide into the document as "bgImage", or removes that child.
    void storeBackgroundGuide();

    // Rebuilds the whole model from the document tree; it only reads the tree.
    void loadFromDocument();
    void documentLoaded();
    // Makes a new untitled document current, with no item of the old one
    // selected, locked, hidden or folded, and tells every view.
    void startNewDocument();
    void openDocument (const juce::File& file);
    void selectFirstLook();

    // Writes the Looks and the item states into the document and marks it
    // changed. The mapping file follows at the save, made from the model.
    void commit();

    // A copy of what the mapping data is made from, as the model is now.
    MappingSnapshot takeMappingSnapshot() const;
    void storeStage();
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

    // The Updater of the silent check that follows start-up.
    Updater& getUpdater()                  { return updater; }

    // Checks and installs the effect plug-ins; runs on the start-up worker.
    bool checkPlugins (const std::function<bool()>& shouldStop);

    bool advancedMode = false;
    bool itemsMoved = false;

    //==============================================================================
    // Focal operations: creation around the stage selection, coverage of the
    // slices, options and twins, renaming, removal and Alt-drag copies. Each
    // edit names its undo step and commits.

    // "Add Focal": one focal around the stage selection, or one per selected
    // item while Alt is held. Nothing is made when nothing is selected; with
    // Alt held that also empties the selection.
    void addFocal();

    // Recomputes which visible slices every focal of every Look covers and
    // reports the focals whose coverage changed, that are selected, or that
    // cover a selected slice.
    // A change of the selection alone does not run it: nothing it finds
    // depends on the selection.
    void updateFocalCoverage();
    const FocalCoverage& getFocalCoverage() const noexcept     { return *coverage; }

    // Reports the focals whose exclusions were changed; with shouldCommit,
    // also names the step "Change Focal Coverage" and commits.
    void changeFocalCoverage (const juce::Array<FocalSlice*>& focals, bool shouldCommit);

    // Keeps twins in step after the focal options panel wrote new options:
    // places existing twins, makes the missing ones and unlinks switched-off pairs.
    void changeFocalOptions();
    void focalNameChanged (FocalSlice* focal);

    // Removes every selected focal (commits also when none is selected).
    void removeSelectedFocals();
    void removeFocals (const juce::Array<FocalSlice*>& focals);

    // The copy step of an Alt-drag of focal items on the stage: the copies
    // stay behind, the dragged focals move, and the copies become the selection.
    void duplicateFocals (const juce::Array<TransformableComponent*>& draggedItems);

    // Places twin as the mirror image of source about the stage's vertical
    // centre line; twin keeps its own outline.
    static void placeAsTwin (FocalSlice& twin, const FocalSlice& source);

    // "Focal 1" gives "Focal 1 Twin", "Focal 1 Twin" gives "Focal 1 Twin 2".
    static juce::String makeTwinName (const juce::String& sourceName);

private:
    class PluginCheckThread;

    void wireCallbacks();
    void ensureDocumentChildren();
    void importStageFromArena();
    bool takeScreensImportedAhead (juce::ValueTree arenaScreens);
    void restoreScreensOfDocument();
    static std::optional<ReadDocument> documentOf (const std::optional<ReadAhead>& alreadyRead);
    static std::unique_ptr<FocalCoverage> coverageAhead (const juce::ValueTree& document, const juce::OwnedArray<StageScreen>& screens);

    // The slices a focal can cover: those of screens not folded, not hidden,
    // in their order.
    static juce::Array<const ArenaSlice*> coverableSlices (const juce::OwnedArray<StageScreen>& screens,
                                                           const ItemStateController& states);

    // From canvas units, where focals are placed, to the stage's pixels,
    // where slices are.
    static juce::AffineTransform canvasToStage (int stageWidth, int stageHeight);

    // "assFile" for the setup file and the stage size, also when no setup
    // file exists (then with an empty name).
    juce::ValueTree storeStageReference() const;
    void storeLooksIntoDocument (bool undoable);
    bool reloadAfter (bool changed);
    void reloadModel (bool readSelection);
    void restoreSelection();
    bool isItemOnStage (juce::int64 id) const;
    // Takes the ids of items that no longer exist out of the item states.
    void forgetRemovedItems();
    MappingFileMaker prepareMappingFile() override;

    // Set while an edit (new focal options, a new resolution) tells the
    // listeners: the coverage refresh they answer with belongs to that
    // edit's own undo step.
    bool coverageJoinsTheEdit = false;

    // Screens made of the document's "arenaScreens", or imported, before the
    // controller existed, until the first load takes them.
    juce::ValueTree screensReadAheadTree;
    juce::OwnedArray<StageScreen> screensReadAhead;
    std::optional<SetupInUse> setupReadAhead;

    std::unique_ptr<FocalCoverage> coverage;
    std::shared_ptr<MappingDataWriter> mappingWriter;
    juce::ListenerList<Listener> listeners;
    OutputSetupWatcher setupWatcher;
    Updater updater;
    std::unique_ptr<PluginCheckThread> pluginCheckThread;

    JUCE_DECLARE_WEAK_REFERENCEABLE (KorvController)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvController)
};
