// The main of a benchmark that needs the framework's GUI set up: the
// benchmarks run inside it, and what they keep alive (releaseBeforeShutdown)
// goes before the framework's singletons do.

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

#include <functional>

namespace benchMain
{
    inline int runWithGui (int argc, char** argv, const std::function<void()>& releaseBeforeShutdown = {})
    {
        benchmark::Initialize (&argc, argv);

        if (benchmark::ReportUnrecognizedArguments (argc, argv))
            return 1;

        {
            juce::ScopedJuceInitialiser_GUI juce;
            benchmark::RunSpecifiedBenchmarks();

            if (releaseBeforeShutdown)
                releaseBeforeShutdown();

            juce::DeletedAtShutdown::deleteAll();
        }

        benchmark::Shutdown();
        return 0;
    }
}
