#pragma once

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <utility>

/**
    The covered parts of the stage's focal items: the part of a slice's
    outline that a focal's outline covers, both in the focal item's
    coordinates. Intersecting outlines is by far the dearest step of making a
    focal item, and a model reload (an undo, a changed setup) makes every item
    again from outlines that mostly did not change: a part is worked out again
    only when either outline changed.

    Parts not asked for between two calls of dropUnused are forgotten then.
    Message thread only.
*/
class CoveredPartCache
{
public:
    juce::Path partOf (juce::int64 focalId, juce::int64 sliceId, const juce::Path& slicePart, const juce::Path& focalOutline);

    void dropUnused();

    int size() const noexcept     { return (int) entries.size(); }

private:
    struct Entry
    {
        juce::Path slicePart, focalOutline, part;
        bool made = false, used = true;
    };

    std::map<std::pair<juce::int64, juce::int64>, Entry> entries;
};
