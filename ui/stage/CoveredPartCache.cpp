/*
 * Keeps one intersected part for each focal and slice pair, keyed by the two ids, together with
 * the two outlines it was made from. Both partOf and prefill mark the entry used. They reuse its
 * part only while both outlines still compare equal to the stored ones. Otherwise partOf
 * intersects at once, while prefill gathers the stale requests, intersects them over several
 * threads and writes them back on the calling thread. dropUnused then clears the used marks, so an
 * entry survives only if it was asked for between two of its calls; forgetFocalsOtherThan drops
 * whole focals by id.
 */
#include "ui/stage/CoveredPartCache.h"

#include "resolume/PathGeometry.h"

#include <atomic>
#include <set>
#include <system_error>
#include <thread>

bool CoveredPartCache::isMadeFor (const Entry& entry, const juce::Path& slicePart, const juce::Path& focalOutline)
{
    // made keeps a freshly inserted entry, whose paths are still default, from counting as made.
    return entry.made && entry.slicePart == slicePart && entry.focalOutline == focalOutline;
}

juce::Path CoveredPartCache::partOf (juce::int64 focalId, juce::int64 sliceId,
                                     const juce::Path& slicePart, const juce::Path& focalOutline)
{
    // operator[] inserts a default entry for a new pair, so a first request always lands here and
    // is then intersected.
    auto& entry = entries[{ focalId, sliceId }];
    entry.used = true;

    if (! isMadeFor (entry, slicePart, focalOutline))
    {
        entry.slicePart = slicePart;
        entry.focalOutline = focalOutline;
        entry.part = intersectPaths (slicePart, focalOutline);
        entry.made = true;
        ++madeOnDemand;
    }

    return entry.part;
}

namespace
{
    // Runs work (index) for every index below count, on the calling thread
    // and as many more as the machine has cores to spare. Each index is
    // taken once; the work must touch nothing that another index touches.
    template <typename Work>
    void forEachOnAllCores (int count, int indicesPerThread, Work&& work)
    {
        auto cores = (int) std::thread::hardware_concurrency();
        // count / indicesPerThread, clamped between 1 and the core count; hardware_concurrency may
        // report 0, hence the inner jmax. Example: 1500 parts at 512 each on 8 cores gives 2
        // threads, and 640 gives 1, so no helper starts.
        auto threads = juce::jlimit (1, juce::jmax (1, cores), count / indicesPerThread);
        std::atomic<int> next { 0 };

        auto takeIndices = [&]
        {
            // next++ on the atomic hands each index to exactly one thread, and a thread stops once
            // the counter passes count.
            for (auto i = next++; i < count; i = next++)
                work (i);
        };

        std::vector<std::thread> helpers;

        // A thread that cannot be started leaves its share to the others.
        for (int t = 1; t < threads; ++t)
        {
            try
            {
                helpers.emplace_back (takeIndices);
            }
            catch (const std::system_error&)
            {
                break;
            }
        }

        // The caller works too; joining afterwards makes every helper's writes visible before the
        // results are read.
        takeIndices();

        for (auto& helper : helpers)
            helper.join();
    }
}

int CoveredPartCache::prefill (std::vector<Request> requests)
{
    // Only what is not kept yet; a pair asked for twice is made once.
    std::vector<Request*> missing;
    // A repeated pair is dropped before it reaches missing, so no two threads ever write the same
    // result or entry.
    std::set<std::pair<juce::int64, juce::int64>> asked;

    for (auto& request : requests)
    {
        if (! asked.insert ({ request.focalId, request.sliceId }).second)
            continue;

        auto& entry = entries[{ request.focalId, request.sliceId }];
        entry.used = true;

        // missing points into requests, which is not resized afterwards, so these pointers stay
        // valid through the loops below.
        if (! isMadeFor (entry, request.slicePart, request.focalOutline))
            missing.push_back (&request);
    }

    // Results go into a vector of their own: entries, a std::map, is written only on this thread
    // and only after every helper has joined.
    std::vector<juce::Path> parts (missing.size());
    forEachOnAllCores ((int) missing.size(), partsPerThread, [&] (int i)
    {
        parts[(size_t) i] = intersectPaths (missing[(size_t) i]->slicePart, missing[(size_t) i]->focalOutline);
    });

    for (size_t i = 0; i < missing.size(); ++i)
    {
        auto& entry = entries[{ missing[i]->focalId, missing[i]->sliceId }];
        // The outlines are moved out of the requests, which this call owns as a copy.
        entry.slicePart = std::move (missing[i]->slicePart);
        entry.focalOutline = std::move (missing[i]->focalOutline);
        entry.part = std::move (parts[i]);
        entry.made = true;
    }

    return (int) missing.size();
}

void CoveredPartCache::forgetFocalsOtherThan (const std::set<juce::int64>& focalIds)
{
    // erase returns the following iterator, so the loop advances either way without touching an
    // erased node.
    for (auto it = entries.begin(); it != entries.end();)
        it = focalIds.count (it->first.first) > 0 ? std::next (it) : entries.erase (it);
}

void CoveredPartCache::dropUnused()
{
    for (auto it = entries.begin(); it != entries.end();)
    {
        // Clearing the mark means the entry must be asked for again before the next call or it is
        // erased then.
        if (it->second.used)
        {
            it->second.used = false;
            ++it;
        }
        else
        {
            it = entries.erase (it);
        }
    }
}
