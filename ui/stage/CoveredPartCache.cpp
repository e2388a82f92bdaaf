#include "ui/stage/CoveredPartCache.h"

#include "resolume/PathGeometry.h"

juce::Path CoveredPartCache::partOf (juce::int64 focalId, juce::int64 sliceId,
                                     const juce::Path& slicePart, const juce::Path& focalOutline)
{
    auto& entry = entries[{ focalId, sliceId }];
    entry.used = true;

    if (! entry.made || entry.slicePart != slicePart || entry.focalOutline != focalOutline)
    {
        entry.slicePart = slicePart;
        entry.focalOutline = focalOutline;
        entry.part = intersectPaths (slicePart, focalOutline);
        entry.made = true;
    }

    return entry.part;
}

void CoveredPartCache::dropUnused()
{
    for (auto it = entries.begin(); it != entries.end();)
    {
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
