#pragma once

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <set>
#include <utility>
#include <vector>

/**
    The covered parts of the stage's focal items: the part of a slice's
    outline that a focal's outline covers, both in the focal item's
    coordinates. Intersecting outlines is by far the dearest step of making a
    focal item, and a model reload (an undo, a changed setup) makes every item
    again from outlines that mostly did not change: a part is worked out again
    only when either outline changed.

    Parts not asked for between two calls of dropUnused are forgotten then.
    Message thread only; prefill works out many parts at once on threads of
    its own.
*/
class CoveredPartCache
{
public:
    juce::Path partOf (juce::int64 focalId, juce::int64 sliceId, const juce::Path& slicePart, const juce::Path& focalOutline);

    struct Request
    {
        juce::int64 focalId, sliceId;
        juce::Path slicePart, focalOutline;
    };

    /** Works out the parts of these requests that are not kept yet, spread
        over the machine's cores, and keeps them: a stage rebuild asks for
        thousands of parts at once, each intersected alone, and partOf then
        finds them made. Returns how many it worked out.
    */
    int prefill (std::vector<Request> requests);

    /** The parts worked out on one thread at least before another thread
        helps: a part takes a few microseconds, starting a thread (its stack
        mapped, its heap new) a few hundred. The current Look's parts at a
        start (some 640 on a show-sized stage) are then worked out faster on
        the calling thread alone.
    */
    static constexpr int partsPerThread = 512;

    /** How many parts partOf had to work out itself (not found made). */
    int getPartsMadeOnDemand() const noexcept     { return madeOnDemand; }

    void dropUnused();

    /** Forgets the parts of every focal but these (those still shown). */
    void forgetFocalsOtherThan (const std::set<juce::int64>& focalIds);

    int size() const noexcept     { return (int) entries.size(); }

private:
    struct Entry
    {
        juce::Path slicePart, focalOutline, part;
        bool made = false, used = true;
    };

    static bool isMadeFor (const Entry& entry, const juce::Path& slicePart, const juce::Path& focalOutline);

    std::map<std::pair<juce::int64, juce::int64>, Entry> entries;
    int madeOnDemand = 0;
};
