#pragma once

#include "app/KorvController.h"
#include "ui/stage/CoveredButton.h"
#include "ui/stage/CoveredPartCache.h"
#include "ui/stage/StageItem.h"

#include <set>

/**
    A focal of a Look on the stage: a faint checkerboard over its outline, the
    circle of its content, arrows that show its flip, and one CoveredButton
    per slice it covers. Clicking a covered part of a selected focal excludes
    the slice from the focal or includes it again; on an unselected focal the
    click only selects it.

    The canvas registers the item with the controller, so it follows its own
    focal; it finds the focal and the slices by id whenever it needs them.
    Items made as gesture ghosts are not registered and only draw.
*/
class FocalStageItem : public StageItem,
                       public KorvController::Listener
{
public:
    FocalStageItem();
    ~FocalStageItem() override;

    void paint (juce::Graphics& g) override;
    void resized() override {}

    /** Clicks the first covered part under the event (asynchronously). */
    bool clickThrough (const juce::MouseEvent& e) override;

    /** All covered parts show while selected; otherwise only the included ones. */
    void setSelected (bool shouldBeSelected) override;

    void focalsChanged (Look* look, bool refreshOutlines) override;
    void focalPropertiesChanged (FocalSlice* focal) override;

    /** Takes the focal's name, outline, placement and flip, changing (and
        repainting) only what differs. True when the outline or placement
        changed, so that the covered parts must be worked out again.
    */
    bool showFocal (const FocalSlice& focal);

    /** Works out again only the parts of these slices, which moved while the
        focal stayed where it was.
    */
    void slicesMoved (const FocalSlice& focal, const std::set<juce::int64>& movedSlices);

    /** Where the covered parts are kept between items; without one, each is
        worked out whenever the focal changes. The cache must outlive the item.
    */
    void setCoveredParts (CoveredPartCache* cache) noexcept     { coveredParts = cache; }

    /** With this on, a hidden item leaves its covered parts as they are when
        its focal changes or slices under it move, and works them out when it
        is shown again or when asked to catch up: a stage of many Looks shows
        the focals of only a few at a time, and thousands of hidden parts
        would otherwise be made with every rebuild. Off by default: the parts
        always follow the focal.
    */
    void setPartsWaitWhileHidden (bool shouldWait) noexcept     { partsWaitWhileHidden = shouldWait; }

    /** True while the covered parts wait for the item to be shown. */
    bool arePartsWaiting() const noexcept                       { return partsWaiting; }

    /** Works out the covered parts now if they are waiting. */
    void catchUpOnParts();

    /** Called when the covered parts begin to wait. */
    std::function<void()> onPartsWaiting;

    void visibilityChanged() override;

    int getFlip() const noexcept                                { return flip; }
    const juce::OwnedArray<CoveredButton>& getCoveredButtons() const noexcept   { return coveredButtons; }
    CoveredButton* findCoveredButton (juce::int64 sliceId) const;

    /** Where a slice placed on the stage lies in the coordinates of a focal
        item whose outline is placed by `placement` with that rotation: the
        placement taken back out, then stretched to the outline's own size.
    */
    static juce::AffineTransform stageToItem (const juce::Path& itemOutline, const juce::AffineTransform& placement,
                                              float rotation, int stageWidth, int stageHeight);

    /** A slice's outline, placed, in a focal item's coordinates: what the
        item intersects with its own outline to find the covered part.
    */
    static juce::Path slicePartInItem (const ArenaSlice& slice, const juce::AffineTransform& toItem);

    /** Cells across and down: the item's size in steps of 200, at least one. */
    static juce::Point<int> getCheckerboardCells (int width, int height);

    /** The horizontal and the vertical arrow for a flip setting, each drawn
        from its start to its head.
    */
    static std::pair<juce::Line<float>, juce::Line<float>> getFlipArrows (int flipSetting, float width, float height);

private:
    bool isMine (const FocalSlice& focal) const;
    juce::int64 getFocalId() const;
    void setFlip (int newFlip);
    bool partsWaitUntilShown();
    void removeUncoveredButtons (const FocalSlice& focal);
    void showCoveredParts (const FocalSlice& focal, const std::set<juce::int64>* onlyThese);
    CoveredButton* addCoveredButton (const FocalSlice& focal, const ArenaSlice& slice);
    void handleCoveredClick (CoveredButton& button, juce::int64 focalId, juce::int64 sliceId);
    void sortCoveredButtons();

    juce::OwnedArray<CoveredButton> coveredButtons;
    CoveredPartCache* coveredParts = nullptr;
    int flip = 0;
    bool partsWaitWhileHidden = false, partsWaiting = false;

    // The focal's id, read from the component id when that last changed:
    // every focal's broadcast asks every focal item whether it is its own.
    mutable juce::String idTextRead;
    mutable juce::int64 focalId = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FocalStageItem)
};
