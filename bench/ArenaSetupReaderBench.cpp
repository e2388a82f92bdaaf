// Reading a large Arena setup: 64 screens of 32 slices each, every slice with
// input and output rectangles and a bezier mask, as a busy show might have.
// And 2048 slices read as an import reads them (size and screens from one
// file), spread over 64 screens and all on one screen; and the import's
// whole reading, from Arena's folder to the screens, against one reading of
// the setup file ("vsOneReading" near 1: the file is parsed once).

#include "app/StageController.h"
#include "resolume/ArenaSetupReader.h"

#include "BenchSetups.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
    // Four corners, clockwise from the top left: at 0, 0 with 60 x 40 they are (0,0), (60,0),
    // (60,40), (0,40).
    juce::String makeRect (const char* tag, float x, float y, float w, float h, float orientation)
    {
        juce::String text;
        text << "<" << tag << " orientation=\"" << orientation << "\">"
             << "<v x=\"" << x << "\" y=\"" << y << "\"/>"
             << "<v x=\"" << x + w << "\" y=\"" << y << "\"/>"
             << "<v x=\"" << x + w << "\" y=\"" << y + h << "\"/>"
             << "<v x=\"" << x << "\" y=\"" << y + h << "\"/>"
             << "</" << tag << ">\n";
        return text;
    }

    juce::String makeSlice (int id, float x, float y)
    {
        juce::String text;
        text << "<Slice uniqueId=\"" << id << "\">\n"
             << "<Params name=\"Common\"><Param name=\"Name\" value=\"Slice " << id << "\"/>"
             << "<Param name=\"Enabled\" value=\"1\"/></Params>\n"
             << "<Params name=\"Output\"><Param name=\"Flip\" value=\"0\"/></Params>\n"
             << makeRect ("InputRect", x, y, 60.0f, 40.0f, 0.1f)
             << makeRect ("OutputRect", x, y, 60.0f, 40.0f, 0.0f)
             << "<SliceMask><ShapeObject><Params><ParamChoice name=\"Point Mode\" value=\"PM_BEZIER\"/></Params>"
             << "<Shape><Contour><points>";

        // Twelve points, 30 degrees apart, on an ellipse centred in the 60 x 40 slice with radii
        // 25 and 15, so the mask stays inside the rectangle.
        for (int i = 0; i < 12; ++i)
        {
            auto angle = (float) i * juce::MathConstants<float>::twoPi / 12.0f;
            text << "<v x=\"" << x + 30.0f + 25.0f * std::cos (angle) << "\" y=\"" << y + 20.0f + 15.0f * std::sin (angle) << "\"/>";
        }

        text << "</points></Contour></Shape></ShapeObject></SliceMask>\n</Slice>\n";
        return text;
    }

    juce::File makeLargeSetup()
    {
        juce::MemoryOutputStream out;
        out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<XmlState name=\"Bench\">\n<ScreenSetup name=\"ScreenSetup\">\n"
            << "<CurrentCompositionTextureSize width=\"3840\" height=\"2160\"/>\n<screens>\n";

        for (int s = 0; s < 64; ++s)
        {
            // Screen uids start at 1000000 and slice ids run from 0 to 6331, so the two ranges
            // never collide.
            out << "<Screen name=\"Screen " << s << "\" uniqueId=\"" << 1000000 + s << "\">\n"
                << "<Params name=\"Params\"><Param name=\"Hidden\" value=\"0\"/></Params>\n<layers>\n";

            for (int i = 0; i < 32; ++i)
                out << makeSlice (s * 100 + i, (float) (i % 8) * 64.0f, (float) (s * 4 + i / 8) * 44.0f);

            out << "</layers>\n<OutputDevice><OutputDeviceVirtual width=\"1920\" height=\"1080\"/></OutputDevice>\n</Screen>\n";
        }

        out << "</screens>\n</ScreenSetup>\n</XmlState>\n";

        auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("korvantis-bench-setup.xml");
        file.replaceWithText (out.toString());
        return file;
    }

    const juce::File& largeSetup()
    {
        // Written once per process and shared by the benchmarks that read the large setup.
        static const juce::File file = makeLargeSetup();
        return file;
    }

    juce::File writeSetup (const juce::String& name, int screens, int slicesPerScreen)
    {
        auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
        file.replaceWithText (benchSetups::makeSetup (screens, slicesPerScreen));
        return file;
    }

    // Checks the last screen has its share of 2048 slices: 32 over 64 screens, or 2048 on one
    // screen.
    void readSetupOf2048 (benchmark::State& state, const juce::File& file, int screens)
    {
        state.counters["bytes"] = (double) file.getSize();

        for (auto _ : state)
        {
            auto setup = readArenaSetup (file);
            benchmark::DoNotOptimize (setup);

            if (setup.screens.size() != screens || setup.screens.getReference (screens - 1).slices.size() != 2048 / screens)
                state.SkipWithError ("setup not read whole");
        }
    }
}

static void readArenaSetup2048Over64Screens (benchmark::State& state)
{
    // A static file is written once and kept for every run of this benchmark.
    static const auto file = writeSetup ("korvantis-bench-setup-64.xml", 64, 32);
    readSetupOf2048 (state, file, 64);
}
BENCHMARK (readArenaSetup2048Over64Screens)->Unit (benchmark::kMillisecond);

static void readArenaSetup2048OnOneScreen (benchmark::State& state)
{
    static const auto file = writeSetup ("korvantis-bench-setup-1.xml", 1, 2048);
    readSetupOf2048 (state, file, 1);
}
BENCHMARK (readArenaSetup2048OnOneScreen)->Unit (benchmark::kMillisecond);

// One screen of 256 to 4096 slices: "perSlice_us" stays the same when the
// reading is linear in the slices of a screen.
static void readArenaSetupOnOneScreen (benchmark::State& state)
{
    // The argument runs over 256, 1024 and 4096 slices, with a file of its own for each.
    auto slices = (int) state.range (0);
    auto file = writeSetup ("korvantis-bench-setup-one-" + juce::String (slices) + ".xml", 1, slices);

    double seconds = 0;

    for (auto _ : state)
    {
        // Timed by hand around the read alone, so the check below and the loop's overhead do not
        // count toward perSlice_us.
        auto start = std::chrono::steady_clock::now();
        auto setup = readArenaSetup (file);
        seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize (setup);

        if (setup.screens.size() != 1 || setup.screens.getReference (0).slices.size() != slices)
            state.SkipWithError ("setup not read whole");
    }

    // Mean seconds per read divided by the number of slices: 2 ms for 1024 slices gives about 1.95
    // microseconds.
    state.counters["perSlice_us"] = seconds / (double) state.iterations() / slices * 1.0e6;
    file.deleteFile();
}
BENCHMARK (readArenaSetupOnOneScreen)->Unit (benchmark::kMillisecond)->RangeMultiplier (4)->Range (256, 4096);

static void readSetupInUse2048Over64Screens (benchmark::State& state)
{
    static const auto arena = []
    {
        auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("korvantis-bench-arena");
        auto file = folder.getChildFile ("Preferences/AdvancedOutput.xml");
        file.getParentDirectory().createDirectory();
        file.replaceWithText (benchSetups::makeSetup (64, 32));
        return folder;
    }();

    double inUseSeconds = 0, oneReadingSeconds = 0;

    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        auto inUse = readSetupInUse (arena);
        auto middle = std::chrono::steady_clock::now();
        // The same file read alone, timed separately, gives the reference for vsOneReading.
        auto alone = readArenaSetup (inUse.file);
        auto end = std::chrono::steady_clock::now();

        benchmark::DoNotOptimize (inUse);
        benchmark::DoNotOptimize (alone);

        if (inUse.setup.screens.size() != 64 || alone.screens.size() != 64)
            state.SkipWithError ("setup not read whole");

        auto seconds = std::chrono::duration<double> (middle - start).count();
        // Manual time reports only the readSetupInUse part as this benchmark's time.
        state.SetIterationTime (seconds);
        inUseSeconds += seconds;
        oneReadingSeconds += std::chrono::duration<double> (end - middle).count();
    }

    // Total time of the whole import reading divided by total time of the single reads; near 1
    // means the file is parsed once.
    state.counters["vsOneReading"] = inUseSeconds / oneReadingSeconds;
}
BENCHMARK (readSetupInUse2048Over64Screens)->UseManualTime()->Unit (benchmark::kMillisecond);

static void readArenaScreens64x32 (benchmark::State& state)
{
    auto& file = largeSetup();
    state.counters["bytes"] = (double) file.getSize();

    for (auto _ : state)
    {
        auto screens = readArenaScreens (file);
        benchmark::DoNotOptimize (screens);

        if (screens.size() != 64 || screens.getReference (63).slices.size() != 32)
            state.SkipWithError ("setup not read whole");
    }
}
BENCHMARK (readArenaScreens64x32)->Unit (benchmark::kMillisecond);

static void readCompositionSizeOfLargeSetup (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (readCompositionSize (largeSetup()));
}
BENCHMARK (readCompositionSizeOfLargeSetup)->Unit (benchmark::kMillisecond);

static void buildStageFrom64x32 (benchmark::State& state)
{
    // Records are read once, outside the timed loop.
    auto records = readArenaScreens (largeSetup());
    StageController stage;

    for (auto _ : state)
    {
        // Each call deletes the screens made by the previous iteration, so that deletion is part
        // of the measured time.
        stage.setScreens (records);
        benchmark::DoNotOptimize (stage.getSliceCount());
    }
}
BENCHMARK (buildStageFrom64x32)->Unit (benchmark::kMillisecond);

// A first start's import of the screens read: the screens and slices, and
// the document's tree of them, made on the start's worker.
static void importScreens64x32 (benchmark::State& state)
{
    auto records = readArenaScreens (largeSetup());

    for (auto _ : state)
    {
        // Each iteration builds the screens and the tree, and destroys them again when the next
        // one starts.
        auto imported = StageController::importScreens (records);
        benchmark::DoNotOptimize (imported.tree.getNumChildren());
    }
}
BENCHMARK (importScreens64x32)->Unit (benchmark::kMillisecond);
