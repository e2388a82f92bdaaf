// One edit on a show-sized stage, through the real controller, from the edit
// to the mapping file and the document on disk.
//
// The stage is read from an Arena setup in a private HOME, as at a first
// start: 8, 128 or 2048 slices (1 screen of 8, 4 of 32, 64 of 32) in a grid
// over a 3840 x 2160 composition, every fourth slice an ellipse. On it 16
// Looks of 16 focals each, in two rows across the stage, every third focal
// "Duplicated", every other one tiling, each covering about 40 slices of the
// largest stage.
//
// Two edits are timed: a Look name change, and a stage move (one slice
// shifted by one pixel: a gesture step and its end). For each:
// - "edit": the controller's edit operation, on the message thread;
// - "saveShare": what the autosave then costs the message thread (its timer
//   callback returning);
// - "wholeSave": from the autosave's start until both files are on disk;
// and "coverage": the focal coverage of the whole stage right after a slice
// moved. "LaterStart_controller" times making the controller from the saved
// document with its Looks, as a later start does before the window is made;
// "LaterStart_afterReadAhead" the same from the document read ahead, as the
// program's start hands it over (the reading, which a worker does, as the
// counter "readAhead_ms");
// "LaterStart_withFirstLook" the same followed by making its first Look
// current, as the window's content does next (that step alone as the
// counter "firstLook_ms");
// "FirstCoverage" the focal coverage's first run in it (a fresh coverage, as
// at a start: every slice taken, every focal's answers found), with the heap
// the coverage keeps as the counter "keptHeap_kB".
// The counter "messageThread_ms" is the edit plus its share of the save.
//
// Run it from a Release build; no display is needed.

#include "app/FocalCoverage.h"
#include "app/KorvController.h"
#include "app/PreferencesHandler.h"
#include "app/ProgramFolder.h"
#include "platform/SystemFolders.h"

#include "BenchSetups.h"
#include "GuiBenchmarkMain.h"
#include "PrivateHome.h"
#include "ShowLooks.h"
#include "Timing.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <optional>
#include <malloc.h>
#include <unistd.h>

namespace
{
    using benchTiming::timed;

    juce::File advancedOutput()
    {
        return platform::getUserDocumentsFolder().getChildFile ("Resolume Arena/Preferences/AdvancedOutput.xml");
    }

    // The controller on a fresh program folder whose first start imports
    // the stage from Arena's setup.
    class ShowStage
    {
    public:
        explicit ShowStage (int sliceCount)
            : slices (sliceCount)
        {
            platform::getUserDocumentsFolder().getChildFile ("Korvantis").deleteRecursively();
            advancedOutput().getParentDirectory().createDirectory();

            auto screens = sliceCount <= 32 ? 1 : sliceCount / 32;
            advancedOutput().replaceWithText (benchSetups::makeSetup (screens, sliceCount / screens));

            controller = std::make_unique<KorvController> (KorvController::StartupJobs::skip);
            showLooks::addTo (*controller);
            controller->updateFocalCoverage();
            controller->commit();
            finishSave();
        }

        ~ShowStage()
        {
            controller.reset();
            platform::getUserDocumentsFolder().getChildFile ("Korvantis").deleteRecursively();
        }

        KorvController& get()   { return *controller; }

        // The controller made again from the document on disk; the time of
        // making it.
        double restart()
        {
            controller.reset();
            return timed ([this] { controller = std::make_unique<KorvController> (KorvController::StartupJobs::skip); });
        }

        // The same as a start makes it: the last used document read ahead
        // first (the start's worker does that while the window is made) and
        // handed over. Returns the time of making the controller; the
        // reading's goes into readAheadSeconds.
        double restartAfterReadAhead (double& readAheadSeconds)
        {
            controller.reset();
            std::optional<KorvController::ReadAhead> ahead;
            readAheadSeconds = timed ([&] { ahead = KorvController::readAhead (PreferencesHandler().getLastUsedFile()); });
            return timed ([&] { controller = std::make_unique<KorvController> (KorvController::StartupJobs::skip, std::move (ahead)); });
        }

        // The autosave's timer firing, as the message loop would run it.
        void startSave()        { controller->timerCallback(); }
        void finishSave()       { controller->flushPendingSave (false); }

        void renameLook()
        {
            auto* look = controller->getCurrentLook();
            look->setName (look->getName() == "Intro" ? "Outro" : "Intro");
            controller->lookNameChanged();
        }

        // The first slice one pixel along, and back the next time.
        void shiftSlice()
        {
            auto* slice = controller->getScreens()[0]->slices[0];
            auto placement = slice->getTransform();
            placement.transform = placement.transform.translated ((moves++ % 2) == 0 ? 1.0f : -1.0f, 0.0f);
            slice->setTransform (placement);
        }

        // One gesture step and its end.
        void moveSlice()
        {
            shiftSlice();
            controller->stageItemsMoving();
            controller->finishMoveStageItems();
        }

        int coveredPairs() const
        {
            int pairs = 0;

            for (auto* look : controller->getLooks())
                for (auto* focal : look->getFocals())
                    pairs += focal->coveredIds.size();

            return pairs;
        }

        const int slices;

    private:
        std::unique_ptr<KorvController> controller;
        int moves = 0;
    };

    std::unique_ptr<ShowStage> stage;

    ShowStage& stageOf (int sliceCount)
    {
        if (stage == nullptr || stage->slices != sliceCount)
        {
            stage.reset();
            stage = std::make_unique<ShowStage> (sliceCount);
        }

        return *stage;
    }

    enum class Edit { lookName, move };

    void runEdit (ShowStage& s, Edit edit)
    {
        if (edit == Edit::lookName)
            s.renameLook();
        else
            s.moveSlice();
    }

    // The edit alone; the save after it happens outside the timed part.
    void editBenchmark (benchmark::State& state, int sliceCount, Edit edit)
    {
        auto& s = stageOf (sliceCount);
        double editSeconds = 0, shareSeconds = 0;

        for (auto _ : state)
        {
            auto seconds = timed ([&] { runEdit (s, edit); });
            state.SetIterationTime (seconds);
            editSeconds += seconds;
            shareSeconds += timed ([&] { s.startSave(); });
            s.finishSave();
        }

        auto n = (double) state.iterations();
        state.counters["messageThread_ms"] = (editSeconds + shareSeconds) / n * 1000.0;
        state.counters["coveredPairs"] = s.coveredPairs();
    }

    // What the autosave costs the message thread.
    void saveShareBenchmark (benchmark::State& state, int sliceCount, Edit edit)
    {
        auto& s = stageOf (sliceCount);

        for (auto _ : state)
        {
            runEdit (s, edit);
            state.SetIterationTime (timed ([&] { s.startSave(); }));
            s.finishSave();
        }
    }

    // The whole save, until both files are written.
    void wholeSaveBenchmark (benchmark::State& state, int sliceCount, Edit edit)
    {
        auto& s = stageOf (sliceCount);

        for (auto _ : state)
        {
            runEdit (s, edit);
            state.SetIterationTime (timed ([&] { s.startSave(); s.finishSave(); }));
        }

        auto mapping = getDocumentsFolder().getChildFile ("preferences/verts.dat");
        state.counters["vertsBytes"] = (double) mapping.getSize();
        state.counters["documentBytes"] = (double) s.get().getDocumentFile().getSize();
    }

    // The coverage of the whole stage right after one slice moved.
    void coverageBenchmark (benchmark::State& state, int sliceCount)
    {
        auto& s = stageOf (sliceCount);

        for (auto _ : state)
        {
            s.shiftSlice();
            state.SetIterationTime (timed ([&] { s.get().updateFocalCoverage(); }));
        }

        state.counters["coveredPairs"] = s.coveredPairs();
    }

    void laterStartBenchmark (benchmark::State& state, int sliceCount)
    {
        auto& s = stageOf (sliceCount);

        for (auto _ : state)
            state.SetIterationTime (s.restart());

        state.counters["coveredPairs"] = s.coveredPairs();
    }

    void laterStartAfterReadAheadBenchmark (benchmark::State& state, int sliceCount)
    {
        auto& s = stageOf (sliceCount);
        double readAheadSeconds = 0, allReadAheadSeconds = 0;

        for (auto _ : state)
        {
            state.SetIterationTime (s.restartAfterReadAhead (readAheadSeconds));
            allReadAheadSeconds += readAheadSeconds;
        }

        state.counters["readAhead_ms"] = allReadAheadSeconds / (double) state.iterations() * 1000.0;
    }

    void laterStartWithFirstLookBenchmark (benchmark::State& state, int sliceCount)
    {
        auto& s = stageOf (sliceCount);
        double firstLookSeconds = 0;

        for (auto _ : state)
        {
            auto controllerSeconds = s.restart();
            auto seconds = timed ([&] { s.get().selectFirstLook(); });
            state.SetIterationTime (controllerSeconds + seconds);
            firstLookSeconds += seconds;
        }

        state.counters["firstLook_ms"] = firstLookSeconds / (double) state.iterations() * 1000.0;
    }

    // The coverage's first run as the controller makes it at a start: the
    // slices of every screen, the focals of every Look placed on the stage.
    void firstCoverageBenchmark (benchmark::State& state, int sliceCount)
    {
        auto& controller = stageOf (sliceCount).get();
        juce::Array<const ArenaSlice*> slices;

        for (auto* screen : controller.getScreens())
            for (auto* slice : screen->slices)
                slices.add (slice);

        auto toStage = juce::AffineTransform::translation ((float) (controller.getStageWidth() / 2) - 46340.0f,
                                                           (float) (controller.getStageHeight() / 2) - 46340.0f);
        std::vector<int> covered;
        double keptBytes = 0;
        int pairs = 0;

        for (auto _ : state)
        {
            auto heapBefore = mallinfo2().uordblks;
            auto coverage = std::make_unique<FocalCoverage>();
            pairs = 0;

            state.SetIterationTime (timed ([&]
            {
                coverage->setSlices (slices);

                for (auto* look : controller.getLooks())
                    for (auto* focal : look->getFocals())
                    {
                        coverage->findCovered (focal->getUid(), focal->getShape(), focal->getTransform().transform.followedBy (toStage),
                                               focal->cover, covered);
                        pairs += (int) covered.size();
                    }
            }));

            keptBytes = (double) (mallinfo2().uordblks - heapBefore);
        }

        state.counters["keptHeap_kB"] = keptBytes / 1024.0;
        state.counters["coveredPairs"] = pairs;
    }

    void registerFor (int sliceCount)
    {
        auto add = [sliceCount] (const std::string& name, auto&& function)
        {
            benchmark::RegisterBenchmark ((name + "/" + std::to_string (sliceCount)).c_str(),
                                          [sliceCount, function] (benchmark::State& state) { function (state, sliceCount); })
                ->UseManualTime()
                ->Unit (benchmark::kMillisecond);
        };

        add ("LookName_edit",      [] (benchmark::State& st, int n) { editBenchmark (st, n, Edit::lookName); });
        add ("LookName_saveShare", [] (benchmark::State& st, int n) { saveShareBenchmark (st, n, Edit::lookName); });
        add ("LookName_wholeSave", [] (benchmark::State& st, int n) { wholeSaveBenchmark (st, n, Edit::lookName); });
        add ("Move_edit",          [] (benchmark::State& st, int n) { editBenchmark (st, n, Edit::move); });
        add ("Move_saveShare",     [] (benchmark::State& st, int n) { saveShareBenchmark (st, n, Edit::move); });
        add ("Move_wholeSave",     [] (benchmark::State& st, int n) { wholeSaveBenchmark (st, n, Edit::move); });
        add ("Move_coverage",      [] (benchmark::State& st, int n) { coverageBenchmark (st, n); });
        add ("LaterStart_controller", [] (benchmark::State& st, int n) { laterStartBenchmark (st, n); });
        add ("LaterStart_afterReadAhead", [] (benchmark::State& st, int n) { laterStartAfterReadAheadBenchmark (st, n); });
        add ("LaterStart_withFirstLook", [] (benchmark::State& st, int n) { laterStartWithFirstLookBenchmark (st, n); });
        add ("FirstCoverage",      [] (benchmark::State& st, int n) { firstCoverageBenchmark (st, n); });
    }
}

int main (int argc, char** argv)
{
    // The program folder, the preferences and the Arena setup stay private.
    auto home = benchHome::makePrivateHome();

    for (auto sliceCount : { 8, 128, 2048 })
        registerFor (sliceCount);

    auto result = benchMain::runWithGui (argc, argv, [] { stage.reset(); });
    home.deleteRecursively();
    return result;
}
