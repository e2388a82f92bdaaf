#include "app/FocalCoverage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
    // Partial coverage looks at the corners of a slice's outline, flattened a
    // little finer than the geometry elsewhere.
    constexpr float partialCoverageTolerance = 0.36f;

    constexpr float focalOutlineTolerance = 0.05f;

    // The grid has about this many cells along its longer side; a slice
    // reaching over more cells than maxCellsPerSlice is met by every focal.
    constexpr int gridCells = 64;
    constexpr int maxCellsPerSlice = 256;

    // Beyond these, a change of the slices counts as a change of them all.
    constexpr size_t maxChangedAreas = 256, maxRecentChanges = 32;

    // Bit for bit, so a placement that is not a number still counts as kept.
    bool samePlacement (const juce::AffineTransform& a, const juce::AffineTransform& b)
    {
        const float first[] = { a.mat00, a.mat01, a.mat02, a.mat10, a.mat11, a.mat12 };
        const float second[] = { b.mat00, b.mat01, b.mat02, b.mat10, b.mat11, b.mat12 };
        return std::memcmp (first, second, sizeof (first)) == 0;
    }

    int cellIndex (float position, float origin, float cellSize, int count)
    {
        auto cell = std::floor ((position - origin) / cellSize);
        return (int) juce::jlimit (0.0f, (float) (count - 1), cell);
    }
}

// A slice on the stage, with the outline and placement it was made from.
// What the grid needs is taken at once; the start points that the focals'
// containment tests take, the dear part on a large stage, only when a focal
// first reaches the slice, into the coverage's one store for all slices; the
// whole prepared outline and its corners only when a focal that covers
// partially first meets it. A start whose focals meet few slices prepares
// few, and one whose focals cover completely makes no allocation per slice
// for it. A slice that changes gets a new coverable: what was prepared never
// outlives the outline it was made from.
struct FocalCoverage::Coverable
{
    Coverable (const juce::Path& outline, const juce::AffineTransform& where, const juce::Path& outlineOnStage)
        : shape (outline),
          placement (where),
          reach (PreparedOutline::reachOf (outlineOnStage.getBounds())),
          hasPoints (PreparedOutline::hasPoints (outlineOnStage))
    {
    }

    struct Prepared
    {
        explicit Prepared (juce::Path outlineOnStage)
            : outline (std::move (outlineOnStage))
        {
            for (juce::PathFlatteningIterator i (outline.getPath(), {}, partialCoverageTolerance); i.next();)
                corners.push_back ({ i.x1, i.y1 });

            cornerBounds = juce::Rectangle<float>::findAreaContainingPoints (corners.data(), (int) corners.size());
        }

        PreparedOutline outline;
        std::vector<juce::Point<float>> corners;
        juce::Rectangle<float> cornerBounds;
    };

    juce::Path outlineOnStage() const
    {
        auto outline = shape;
        outline.applyTransform (placement);
        return outline;
    }

    // Message thread only, as the coverage is.
    const PreparedOutline::StartPoints& startPointsIn (std::vector<juce::Point<float>>& store)
    {
        if (! pointsStored)
        {
            points = PreparedOutline::appendStartPoints (outlineOnStage(), store);
            pointsStored = true;
        }

        return points;
    }

    const Prepared& prepared()
    {
        if (ready == nullptr)
            ready = std::make_unique<Prepared> (outlineOnStage());

        return *ready;
    }

    bool isMadeFrom (const juce::Path& outline, const juce::AffineTransform& where) const
    {
        return shape == outline && samePlacement (placement, where);
    }

    const juce::Path shape;
    const juce::AffineTransform placement;
    const juce::Rectangle<float> reach;
    const bool hasPoints;

    // Where the start points lie in the store; moved when the store is
    // made anew without the points of slices that are gone.
    PreparedOutline::StartPoints points;
    bool pointsStored = false;

private:
    std::unique_ptr<Prepared> ready;
};

// A slice's coverable, and the run that last took it.
struct FocalCoverage::Kept
{
    std::shared_ptr<Coverable> coverable;
    int seen = 0;
};

// A focal's prepared outline, and what it covered when the slices were last
// the same.
struct FocalCoverage::KeptFocal
{
    juce::Path shape;
    juce::AffineTransform placement;
    std::unique_ptr<PreparedOutline> outline;
    int cover = 0;
    int slicesVersion = -1;
    std::vector<int> covered;
    int seen = 0;
};

FocalCoverage::FocalCoverage() = default;
FocalCoverage::~FocalCoverage() = default;

void FocalCoverage::setSlices (const juce::Array<const ArenaSlice*>& slices)
{
    ++run;
    auto previous = std::move (current);
    current.clear();
    current.reserve ((size_t) slices.size());

    // The first run takes every slice at once.
    kept.reserve ((size_t) slices.size());
    juce::Path outlineOnStage;

    for (auto* slice : slices)
    {
        auto& entry = kept[slice->getUid()];
        auto& shape = slice->getShape();
        auto placement = slice->getTransform().transform;

        // Should two slices share an id, the second is made anew each run.
        if (entry.coverable == nullptr || entry.seen == run || ! entry.coverable->isMadeFrom (shape, placement))
        {
            outlineOnStage = shape;
            outlineOnStage.applyTransform (placement);
            entry.coverable = std::make_shared<Coverable> (shape, placement, outlineOnStage);
        }

        entry.seen = run;
        current.push_back (entry.coverable);
    }

    for (auto i = kept.begin(); i != kept.end();)
        i = i->second.seen == run ? std::next (i) : kept.erase (i);

    for (auto i = keptFocals.begin(); i != keptFocals.end();)
        i = i->second.seen == run - 1 ? std::next (i) : keptFocals.erase (i);

    dropPointsOfSlicesGone();

    // The same slices as before, in the same order: the grid and the answers
    // of focals that did not move either still hold.
    if (previous == current && slicesVersion > 0)
        return;

    recentChanges.push_back (describeChange (previous));

    if (recentChanges.size() > maxRecentChanges)
        recentChanges.pop_front();

    ++slicesVersion;

    if (recentChanges.back().everything || ! moveWithinGrid (previous))
        buildGrid();
}

// Slices that move or change leave their points behind in the store (a drag
// prepares the dragged slice anew at every step): once most of the store is
// left behind, it is made anew from the current slices'.
void FocalCoverage::dropPointsOfSlicesGone()
{
    size_t inUse = 0;

    for (auto& coverable : current)
        if (coverable->pointsStored)
            inUse += coverable->points.count;

    if (pointStore.size() <= 2 * inUse + 4096)
        return;

    std::vector<juce::Point<float>> store;
    store.reserve (inUse);

    // Each slice has a coverable of its own, even two slices of one id.
    for (auto& entry : current)
    {
        auto& coverable = *entry;

        if (! coverable.pointsStored)
            continue;

        auto from = pointStore.begin() + (std::ptrdiff_t) coverable.points.first;
        coverable.points.first = store.size();
        store.insert (store.end(), from, from + (std::ptrdiff_t) coverable.points.count);
    }

    pointStore = std::move (store);
}

FocalCoverage::Change FocalCoverage::describeChange (const std::vector<std::shared_ptr<Coverable>>& previous) const
{
    Change change;

    // A slice keeps its position in the list only when the list keeps its length.
    if (slicesVersion == 0 || previous.size() != current.size())
        return change;

    for (size_t i = 0; i < current.size(); ++i)
    {
        if (previous[i] == current[i])
            continue;

        for (auto* slice : { previous[i].get(), current[i].get() })
        {
            // A slice that no grid holds may be met by any focal.
            if (! slice->hasPoints || slice->reach.isEmpty())
                return change;

            change.areas.push_back (slice->reach);
        }

        if (change.areas.size() > maxChangedAreas)
            return change;
    }

    change.everything = false;
    return change;
}

// Two outlines whose reaches do not meet neither contain one another nor
// share a corner, so a slice that changed away from a focal's reach cannot
// have changed that focal's answers.
bool FocalCoverage::answersStillHold (const KeptFocal& focal, int cover) const
{
    auto behind = slicesVersion - focal.slicesVersion;

    if (focal.slicesVersion < 0 || focal.cover != cover || behind > (int) recentChanges.size())
        return false;

    auto reach = focal.outline->getReach();

    if (! focal.outline->hasPoints() || reach.isEmpty())
        return false;

    reach = reach.expanded (1.0f);

    for (auto change = recentChanges.end() - behind; change != recentChanges.end(); ++change)
    {
        if (change->everything)
            return false;

        for (auto& area : change->areas)
            if (area.intersects (reach))
                return false;
    }

    return true;
}

juce::Path FocalCoverage::flattened (const juce::Path& outline)
{
    juce::Path lines;
    juce::PathFlatteningIterator i (outline, {}, focalOutlineTolerance);

    while (i.next())
    {
        if (i.subPathIndex == 0)
            lines.startNewSubPath (i.x1, i.y1);

        lines.lineTo (i.x2, i.y2);

        if (i.closesSubPath)
            lines.closeSubPath();
    }

    lines.setUsingNonZeroWinding (outline.isUsingNonZeroWinding());
    return lines;
}

void FocalCoverage::buildGrid()
{
    everywhere.clear();
    cells.clear();
    gridArea = {};

    for (auto& slice : current)
        if (! slice->reach.isEmpty())
            gridArea = gridArea.isEmpty() ? slice->reach : gridArea.getUnion (slice->reach);

    cellSize = juce::jmax (1.0f, juce::jmax (gridArea.getWidth(), gridArea.getHeight()) / (float) gridCells);
    columns = juce::jmax (1, (int) std::ceil (gridArea.getWidth() / cellSize));
    rows = juce::jmax (1, (int) std::ceil (gridArea.getHeight() / cellSize));
    cells.resize ((size_t) (columns * rows));
    stamps.assign (current.size(), 0);

    for (int index = 0; index < (int) current.size(); ++index)
        addToGrid (index);
}

bool FocalCoverage::findCells (juce::Rectangle<float> reach, CellSpan& span) const
{
    span.x1 = cellIndex (reach.getX(), gridArea.getX(), cellSize, columns);
    span.x2 = cellIndex (reach.getRight(), gridArea.getX(), cellSize, columns);
    span.y1 = cellIndex (reach.getY(), gridArea.getY(), cellSize, rows);
    span.y2 = cellIndex (reach.getBottom(), gridArea.getY(), cellSize, rows);

    return (span.x2 - span.x1 + 1) * (span.y2 - span.y1 + 1) <= maxCellsPerSlice;
}

bool FocalCoverage::isGridded (const Coverable& slice)
{
    return slice.hasPoints && ! slice.reach.isEmpty();
}

// A drag moves one slice or a few within the stage at every step: those are
// taken out of their cells and put into their new ones, while the grid keeps
// its area. A grid larger than the slices' reach gives the same candidates
// once each is tested; a slice that leaves the grid's area makes it anew.
bool FocalCoverage::moveWithinGrid (const std::vector<std::shared_ptr<Coverable>>& previous)
{
    if (cells.empty() || previous.size() != current.size())
        return false;

    std::vector<size_t> moved;

    for (size_t i = 0; i < current.size(); ++i)
    {
        if (previous[i] == current[i])
            continue;

        auto& slice = *current[i];

        if (! isGridded (*previous[i]) || ! isGridded (slice) || ! gridArea.contains (slice.reach))
            return false;

        moved.push_back (i);
    }

    for (auto i : moved)
    {
        const auto index = (int) i;
        CellSpan span;

        if (findCells (previous[i]->reach, span))
        {
            for (int y = span.y1; y <= span.y2; ++y)
                for (int x = span.x1; x <= span.x2; ++x)
                {
                    auto& cell = cells[(size_t) (y * columns + x)];
                    cell.erase (std::remove (cell.begin(), cell.end(), index), cell.end());
                }
        }
        else
        {
            everywhere.erase (std::remove (everywhere.begin(), everywhere.end(), index), everywhere.end());
        }

        addToGrid (index);
    }

    return true;
}

void FocalCoverage::addToGrid (int index)
{
    auto& slice = *current[(size_t) index];
    CellSpan span;

    if (! isGridded (slice) || ! findCells (slice.reach, span))
    {
        everywhere.push_back (index);
        return;
    }

    for (int y = span.y1; y <= span.y2; ++y)
        for (int x = span.x1; x <= span.x2; ++x)
            cells[(size_t) (y * columns + x)].push_back (index);
}

void FocalCoverage::collectCandidates (juce::Rectangle<float> reach, std::vector<int>& candidates)
{
    candidates = everywhere;

    if (! reach.intersects (gridArea))
        return;

    ++stamp;
    auto x1 = cellIndex (reach.getX(), gridArea.getX(), cellSize, columns);
    auto x2 = cellIndex (reach.getRight(), gridArea.getX(), cellSize, columns);
    auto y1 = cellIndex (reach.getY(), gridArea.getY(), cellSize, rows);
    auto y2 = cellIndex (reach.getBottom(), gridArea.getY(), cellSize, rows);

    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            for (auto index : cells[(size_t) (y * columns + x)])
                if (stamps[(size_t) index] != stamp)
                {
                    stamps[(size_t) index] = stamp;
                    candidates.push_back (index);
                }

    std::sort (candidates.begin(), candidates.end());
}

bool FocalCoverage::covers (const PreparedOutline& focal, int cover, Coverable& slice)
{
    // Outlines with points whose reaches do not meet neither contain one
    // another nor share a corner: such a slice need not be prepared.
    if (isGridded (slice) && focal.hasPoints())
    {
        auto focalReach = focal.getReach();

        if (! focalReach.isEmpty() && ! slice.reach.intersects (focalReach))
            return false;
    }

    // Room for a rectangle's points or a few more per slice at once: the
    // store would otherwise be copied as it grows, into fresh memory each time.
    if (pointStore.capacity() == 0)
        pointStore.reserve (current.size() * 8);

    if (focal.contains (slice.startPointsIn (pointStore), pointStore))
        return true;

    if (cover == 0)
        return false;

    auto& prepared = slice.prepared();

    if (prepared.outline.contains (focal))
        return true;

    // Only a corner strictly inside the focal's bounds can be inside it.
    if (! prepared.cornerBounds.expanded (1.0f).intersects (focal.getBounds().expanded (1.0f)))
        return false;

    for (auto corner : prepared.corners)
        if (focal.containsPoint (corner))
            return true;

    return false;
}

void FocalCoverage::findCovered (juce::int64 focalId, const juce::Path& shape, const juce::AffineTransform& placement,
                                 int cover, std::vector<int>& positions)
{
    auto& focal = keptFocals[focalId];

    // Should two focals share an id, the second is prepared anew each time.
    if (focal.outline == nullptr || focal.seen == run || ! (focal.shape == shape) || ! samePlacement (focal.placement, placement))
    {
        auto outline = shape;
        outline.applyTransform (placement);
        focal.outline = std::make_unique<PreparedOutline> (flattened (outline));
        focal.shape = shape;
        focal.placement = placement;
        focal.slicesVersion = -1;
    }

    focal.seen = run;

    if ((focal.slicesVersion != slicesVersion || focal.cover != cover) && ! answersStillHold (focal, cover))
    {
        findCovered (*focal.outline, cover, focal.covered);
        focal.cover = cover;
        ++answersWorkedOut;
    }

    focal.slicesVersion = slicesVersion;

    positions = focal.covered;
}

void FocalCoverage::findCovered (const PreparedOutline& focal, int cover, std::vector<int>& positions)
{
    positions.clear();
    auto reach = focal.getReach();

    std::vector<int> candidates;

    // An outline without points or finite bounds may meet any slice.
    if (! focal.hasPoints() || reach.isEmpty())
    {
        candidates.resize (current.size());

        for (size_t i = 0; i < candidates.size(); ++i)
            candidates[i] = (int) i;
    }
    else
    {
        collectCandidates (reach, candidates);
    }

    for (auto index : candidates)
        if (covers (focal, cover, *current[(size_t) index]))
            positions.push_back (index);
}
