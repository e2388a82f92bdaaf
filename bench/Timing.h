// Wall-clock timing for benchmarks that time part of an iteration by hand
// (UseManualTime).

#pragma once

#include <chrono>

namespace benchTiming
{
    using Clock = std::chrono::steady_clock;

    inline double secondsSince (Clock::time_point start)
    {
        return std::chrono::duration<double> (Clock::now() - start).count();
    }

    template <typename Work>
    double timed (Work&& work)
    {
        auto start = Clock::now();
        work();
        return secondsSince (start);
    }
}
