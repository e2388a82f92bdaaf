#pragma once

#include "app/ArenaSlice.h"
#include "resolume/PreparedOutline.h"

#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

// Finds which slices a focal covers, for many focals against the same slices:
// - "Complete" (0): the focal's outline contains the slice's;
// - "Partial" (any other): either outline contains the other, or a corner
//   of the slice's outline (flattened with a tolerance of 0.36) lies inside
//   the focal's.
// Containment is pathContainsPath's. A focal's outline is turned into lines
// first (tolerance 0.05): an exact point test on curves (a preset slice's
// bezier mask) would subdivide them endlessly. The prepared outlines of
// slices and focals are kept between runs while their outlines and
// placements stay the same, a slice's only made once a focal reaches it, and
// a grid over the stage lets a focal meet only the slices near it; the
// answers are those of testing every pair. Message thread only.
class FocalCoverage
{
public:
    FocalCoverage();
    ~FocalCoverage();

    // The slices that can be covered, in their order, placed on the stage.
    void setSlices (const juce::Array<const ArenaSlice*>& slices);

    // The positions (in the list given to setSlices) of the slices covered by
    // the focal of that id whose outline is shape placed on the stage by
    // placement, in increasing order.
    void findCovered (juce::int64 focalId, const juce::Path& shape, const juce::AffineTransform& placement,
                      int cover, std::vector<int>& positions);

    // A focal's outline in lines, as the tests take it.
    static juce::Path flattened (const juce::Path& outline);

    // How many times a focal's answers were worked out by testing slices,
    // rather than kept from an earlier run.
    int countAnswersWorkedOut() const noexcept     { return answersWorkedOut; }

private:
    struct Coverable;
    struct Kept;
    struct KeptFocal;

    void findCovered (const PreparedOutline& focal, int cover, std::vector<int>& positions);

    struct CellSpan
    {
        int x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    };

    void buildGrid();
    bool moveWithinGrid (const std::vector<std::shared_ptr<Coverable>>& previous);
    void addToGrid (int index);
    // The cells a reach spans; false when it spans too many to be put in them.
    bool findCells (juce::Rectangle<float> reach, CellSpan& span) const;
    static bool isGridded (const Coverable& slice);
    void collectCandidates (juce::Rectangle<float> reach, std::vector<int>& candidates);
    bool covers (const PreparedOutline& focal, int cover, Coverable& slice);
    void dropPointsOfSlicesGone();

    std::vector<std::shared_ptr<Coverable>> current;

    // The start points of every slice a focal has reached, one after another.
    std::vector<juce::Point<float>> pointStore;
    std::unordered_map<juce::int64, Kept> kept;
    std::unordered_map<juce::int64, KeptFocal> keptFocals;

    // Slices that every focal must meet (no outline, no finite bounds, or
    // too large for the grid), and the grid of the others.
    std::vector<int> everywhere;
    std::vector<std::vector<int>> cells;
    juce::Rectangle<float> gridArea;
    int columns = 0, rows = 0;
    float cellSize = 1.0f;
    std::vector<int> stamps;
    int stamp = 0;

    // Counts the runs (calls of setSlices) and the changes of the slices.
    int run = 0, slicesVersion = 0;
    int answersWorkedOut = 0;

    // The last changes of the slices, the newest last: where the slices that
    // changed were before and after, or that any slice may have changed. A
    // focal none of whose answers could have changed keeps them.
    struct Change
    {
        bool everything = true;
        std::vector<juce::Rectangle<float>> areas;
    };

    std::deque<Change> recentChanges;

    Change describeChange (const std::vector<std::shared_ptr<Coverable>>& previous) const;
    bool answersStillHold (const KeptFocal& focal, int cover) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FocalCoverage)
};
