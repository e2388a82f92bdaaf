// Opening a saved 2048-slice show (64 screens of 32 slices, each with its
// shape, input and output paths), as a later start opens the last document:
// the bounded reader's XmlElement tree converted by juce::ValueTree::fromXml,
// against the flat document converted by FlatXmlValueTree ("vsXmlElement" is
// the flat load's time over the tree's, measured in the same run).

#include "platform/BoundedXmlReader.h"
#include "platform/FlatXmlValueTree.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
    using Clock = std::chrono::steady_clock;

    juce::String makeSlice (int screen, int index)
    {
        // The uid is screen * 100 + index, so screen 3, slice 7 gives 307; index stays below 32,
        // so uids never collide across screens.
        auto uid = screen * 100 + index;
        // Each slice is moved 61.5 units further right per index and 41.25 units further down per
        // screen. For example, index 2 on screen 4 sits at 123, 165.
        auto x = (juce::String) (index * 61.5);
        auto y = (juce::String) (screen * 41.25);
        juce::String text;
        // The flip value cycles 0, 1, 2, 3 across a screen's slices.
        text << "      <slice name=\"Slice " << uid << "\" uid=\"" << uid << "\" flip=\"" << index % 4 << "\">\n"
             << "        <shape path=\"m 0 0 l 60 0 60 40 0 40 z\">\n"
             << "          <transform t=\"1,0," << x << ",0,1," << y << "\" r=\"0.0\"/>\n"
             << "        </shape>\n"
             << "        <inputPath path=\"m " << x << " " << y << " l 60 0 60 40 0 40 z\">\n"
             << "          <transform t=\"1,0," << x << ",0,1," << y << "\" r=\"0.0\"/>\n"
             << "        </inputPath>\n"
             << "        <outputPath path=\"m " << x << " " << y << " l 60 0 60 40 0 40 z\"/>\n"
             << "      </slice>\n";
        return text;
    }

    juce::File documentFile()
    {
        // The document is built and written only on the first call; later calls, including those
        // inside timed loops, just return the cached File.
        static const juce::File file = []
        {
            juce::String text;
            text << "<Korvantis version=\"1.5.3\">\n  <assFile name=\"/show/stage.xml\" x=\"3840\" y=\"2160\"/>\n  <arenaScreens>\n";

            for (int screen = 0; screen < 64; ++screen)
            {
                text << "    <screen name=\"Screen " << screen << "\" uid=\"" << screen << "\">\n";

                for (int index = 0; index < 32; ++index)
                    text << makeSlice (screen, index);

                text << "    </screen>\n";
            }

            text << "  </arenaScreens>\n</Korvantis>\n";

            // A fresh file name is chosen, so an existing file in the temp directory is never
            // overwritten.
            auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("bench", ".korv");
            f.replaceWithText (text);
            return f;
        }();

        return file;
    }

    juce::ValueTree loadThroughXmlElement (const juce::File& file)
    {
        auto root = platform::BoundedXmlReader::read (file);
        // A failed read yields an invalid ValueTree instead of stopping the benchmark.
        return root != nullptr ? juce::ValueTree::fromXml (*root) : juce::ValueTree();
    }

    juce::ValueTree loadFlat (const juce::File& file)
    {
        auto flat = platform::BoundedXmlReader::readFlat (file);
        return flat != nullptr ? platform::FlatXmlValueTree::fromXml (flat->getDocumentElement()) : juce::ValueTree();
    }

    template <typename Load>
    double secondsFor (Load&& load)
    {
        auto start = Clock::now();
        // Because documentFile is cached after the first call, the timed span holds the read and
        // the conversion, not the file's creation.
        auto tree = load (documentFile());
        benchmark::DoNotOptimize (tree);
        return std::chrono::duration<double> (Clock::now() - start).count();
    }
}

static void BM_LoadDocumentThroughXmlElement (benchmark::State& state)
{
    // Called first so that writing the document falls outside the first timed iteration.
    documentFile();

    for (auto _ : state)
        benchmark::DoNotOptimize (loadThroughXmlElement (documentFile()));

    state.counters["bytes"] = (double) documentFile().getSize();
}
BENCHMARK (BM_LoadDocumentThroughXmlElement)->Unit (benchmark::kMillisecond);

static void BM_LoadDocumentFlat (benchmark::State& state)
{
    documentFile();
    double flat = 0.0, tree = 0.0;

    for (auto _ : state)
    {
        // With UseManualTime, only the flat load's seconds count as the iteration time.
        auto seconds = secondsFor (loadFlat);
        state.SetIterationTime (seconds);
        flat += seconds;

        // The tree load is timed by its own clock while the framework's timer is paused, so it
        // adds nothing to the reported time.
        state.PauseTiming();
        tree += secondsFor (loadThroughXmlElement);
        state.ResumeTiming();
    }

    // For example, 30 ms of flat loads against 60 ms of tree loads gives 0.5; below 1 means the
    // flat load is faster.
    state.counters["vsXmlElement"] = tree > 0.0 ? flat / tree : 0.0;
}
BENCHMARK (BM_LoadDocumentFlat)->UseManualTime()->Unit (benchmark::kMillisecond);
