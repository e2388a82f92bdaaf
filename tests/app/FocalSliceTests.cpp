/*
 * Tests for FocalSlice. One group covers fromLookSize, which scales a shape of the look's size
 * over a stage area and centres it there. Another covers copy names and what a copy keeps or
 * resets. The rest cover the focal's value tree, read back directly and through XML, and its link
 * to a twin partner, which reaches the partner's stage item on selection and is cleared when the
 * partner is destroyed. The helpers build input slices from a rectangle and measure a focal's
 * outline in stage coordinates.
 */
#include "app/FocalSlice.h"

#include "SliceTestHelpers.h"

using namespace sliceTests;

namespace
{
    // The output shape is a fixed 10 by 10 square so that the tree written for the input slice
    // holds both an inputPath and an outputPath.
    ArenaSlice makeInputSlice (juce::int64 id, const juce::String& name, juce::Rectangle<float> rect)
    {
        ArenaSliceRecord record;
        record.name = name;
        record.uniqueId = id;
        record.inputRect.addRectangle (rect);
        record.outputShape.addRectangle (0.0f, 0.0f, 10.0f, 10.0f);
        return ArenaSlice (record);
    }

    // Takes the bounds of the untransformed shape, then maps that box through the focal's
    // transform, so this gives stage coordinates.
    juce::Rectangle<float> stageBounds (const FocalSlice& focal)
    {
        return focal.getShape().getBounds().transformedBy (focal.getTransform().transform);
    }

    // Counts the selection changes the focal model makes on a stage item.
    struct RecordingItem : TransformableComponent
    {
        // Counts every call, including ones that leave the state as it was, so a test can see
        // whether the focal skipped a needless call.
        void setSelected (bool shouldBeSelected) override
        {
            ++calls;
            TransformableComponent::setSelected (shouldBeSelected);
        }

        int calls = 0;
    };
}

TEST (FocalSlice, FromLookSizeCoversTheAreaWithTheContentsAspect)
{
    struct Case { juce::Rectangle<float> area; float scale; juce::Point<float> translation; juce::Rectangle<float> bounds; };

    // The first case has a 100 by 100 area, so the scale is 100/1080 = 0.0925926 and the width is
    // 1920 × 0.0925926 = 177.78, which is centred at (100 − 177.78)/2 = −38.889. The second has a
    // 400 by 100 area, so the scale is 400/1920 = 0.208333 and the height is 225, centred at 20 +
    // (100 − 225)/2 = −42.5. The larger scale wins, so the area is covered and not merely fitted.
    for (auto& c : { Case { { 0, 0, 100, 100 }, 0.0925926f, { -38.8889f, 0.0f }, { -38.8889f, 0.0f, 177.7778f, 100.0f } },
                     Case { { 10, 20, 400, 100 }, 0.208333f, { 10.0f, -42.5f }, { 10.0f, -42.5f, 400.0f, 225.0f } } })
    {
        auto focal = FocalSlice::fromLookSize (1920, 1080, c.area, 0.0f);
        auto t = focal->getTransform();

        expectRectNear (focal->getShape().getBounds(), { 0, 0, 1920, 1080 });
        expectTransformNear (t.transform, { c.scale, 0, c.translation.x, 0, c.scale, c.translation.y });
        EXPECT_EQ (t.rotation, 0.0f);
        expectRectNear (stageBounds (*focal), c.bounds, 2e-3f);
    }
}

TEST (FocalSlice, FromLookSizeTurnsAboutTheAreasCentre)
{
    // The scale is 0.2 and the turn is about the area's centre, (200, 200). The origin lands on
    // (100, 100) before the turn, and a quarter turn takes it to (300, 100). The look's centre,
    // (500, 500), stays on the area's centre.
    auto focal = FocalSlice::fromLookSize (1000, 1000, { 100, 100, 200, 200 }, juce::MathConstants<float>::halfPi);

    EXPECT_FLOAT_EQ (focal->getTransform().rotation, juce::MathConstants<float>::halfPi);
    expectPointNear (juce::Point<float> (0, 0).transformedBy (focal->getTransform().transform), { 300, 100 });
    expectPointNear (juce::Point<float> (500, 500).transformedBy (focal->getTransform().transform), { 200, 200 });
}

TEST (FocalSlice, FromLookSizeWithoutSizesStaysFiniteAndInvertible)
{
    // Zero and negative sizes must still give an invertible transform, and they give the same
    // stage bounds as the 1920 by 1080 case above.
    for (auto size : { juce::Point<int> (0, 0), juce::Point<int> (0, 1080), juce::Point<int> (-5, 10) })
    {
        auto focal = FocalSlice::fromLookSize (size.x, size.y, { 0, 0, 100, 100 }, 0.0f);
        EXPECT_TRUE (focal->getTransform().isInvertible()) << size.toString();
        expectRectNear (stageBounds (*focal), { -38.8889f, 0.0f, 177.7778f, 100.0f }, 2e-3f);
    }

    // An area with no size must not collapse the scale to zero; the focal stays invertible and
    // centred on the point.
    auto pointArea = FocalSlice::fromLookSize (1920, 1080, { 50, 50, 0, 0 }, 0.0f);
    EXPECT_TRUE (pointArea->getTransform().isInvertible());
    expectPointNear (stageBounds (*pointArea).getCentre(), { 50, 50 });
}

TEST (FocalSlice, CopyNamesCountUp)
{
    struct Case { const char* original; const char* copy; };

    // Each case gives the name expected for the original, and only the shown cases are checked. A
    // trailing count goes up by one, a count of 0 gives 2, and an empty name gives " Copy". An
    // overlong count keeps only its last eighteen digits before it is counted up.
    for (auto& c : { Case { "Focal 3", "Focal 3 Copy" },
                     Case { "Focal 3 Copy", "Focal 3 Copy 2" },
                     Case { "Focal 3 Copy 2", "Focal 3 Copy 3" },
                     Case { "Focal 3 Copy 0", "Focal 3 Copy 2" },
                     Case { "Focal 3 Copy 19", "Focal 3 Copy 20" },
                     Case { "Focal 1 Twin", "Focal 1 Twin Copy" },
                     Case { "A Copy B Copy 4", "A Copy 5" },
                     Case { "", " Copy" },
                     Case { "X Copy 123456789012345678901234", "X Copy 789012345678901235" } })
        EXPECT_EQ (FocalSlice::makeCopyName (c.original), juce::String (c.copy)) << c.original;
}

TEST (FocalSlice, ACopyIsAFreshUntwinnedFocalSharingTheInputSlice)
{
    // The partner outlives the focals that point at it, as in a Look.
    FocalSlice partner;
    // Every option is set to a value other than its default, so the test can tell a copied field
    // from a reset one.
    auto original = FocalSlice::fromLookSize (1920, 1080, { 10, 20, 400, 100 }, 0.3f);
    original->setName ("Focal 3");
    original->setInputSlice (makeInputSlice (77, "In", { 0, 0, 300, 200 }).toValueTree());
    original->distribution = 1; original->flip = 3; original->mirror = 1; original->cover = 1; original->extend = 2;
    original->excludedIds = { 5, 6 };
    original->coveredIds = { 5, 6, 7 };
    original->setSelected (true);

    original->twin = 1;
    original->twinOrientation = 0;
    original->setTwin (&partner);

    // The copy must take the options, the exclusions and the same input slice object. It must get
    // a new uid, a Copy name, no covered ids, no selection, no stage item and default twin
    // settings, with twin 0 and orientation 1.
    FocalSlice copy (*original);

    EXPECT_NE (copy.getUid(), original->getUid());
    EXPECT_EQ (copy.getName(), "Focal 3 Copy");
    EXPECT_EQ (copy.getShape().toString(), original->getShape().toString());
    expectTransformNear (copy.getTransform().transform, original->getTransform().transform, 0.0f);
    EXPECT_EQ (copy.getTransform().rotation, 0.3f);
    EXPECT_EQ (copy.getInputSlice().get(), original->getInputSlice().get());
    EXPECT_EQ (copy.excludedIds, original->excludedIds);
    EXPECT_TRUE (copy.coveredIds.isEmpty());
    EXPECT_FALSE (copy.isSelected());
    EXPECT_EQ (copy.getStageItem(), nullptr);
    EXPECT_EQ ((juce::Array<int> { copy.distribution, copy.flip, copy.mirror, copy.cover, copy.extend }),
               (juce::Array<int> { 1, 3, 1, 1, 2 }));
    EXPECT_EQ (copy.twin, 0);
    EXPECT_EQ (copy.twinOrientation, 1);
    EXPECT_EQ (copy.getTwinFocal(), nullptr);
    EXPECT_EQ (copy.getTwinId(), 0);
}

TEST (FocalSlice, TreeRoundTripKeepsOptionsInputSliceExclusionsAndTwinId)
{
    FocalSlice partner;
    auto focal = FocalSlice::fromLookSize (1280, 720, { 100, 100, 640, 360 }, 0.25f);
    focal->setName ("Focal 2");
    focal->setInputSlice (makeInputSlice (-9001, "Left", { 10, 20, 300, 200 }).toValueTree());
    focal->distribution = 1; focal->flip = 2; focal->mirror = 1; focal->cover = 1; focal->extend = 1;
    focal->twin = 1; focal->twinOrientation = 0;
    focal->excludedIds = { 42, -7, 1234567890123456789LL };
    // coveredIds are filled in here but must not come back from the tree. The exclusions include a
    // negative id and one beyond 32 bits to check that 64-bit ids survive the XML text.
    focal->coveredIds = { 1, 2 };

    focal->setTwin (&partner);

    // Through XML text too, as the document file stores it.
    auto tree = focal->toValueTree();
    auto viaXml = juce::ValueTree::fromXml (tree.toXmlString());

    for (auto& source : { tree, viaXml })
    {
        auto read = FocalSlice::fromValueTree (source);
        ASSERT_NE (read, nullptr);

        EXPECT_EQ (read->getUid(), focal->getUid());
        EXPECT_EQ (read->getName(), "Focal 2");
        expectPathNear (read->getShape(), focal->getShape());
        expectTransformNear (read->getTransform().transform, focal->getTransform().transform);
        EXPECT_NEAR (read->getTransform().rotation, 0.25f, 1e-6f);
        EXPECT_EQ ((juce::Array<int> { read->distribution, read->flip, read->mirror, read->cover, read->extend, read->twin, read->twinOrientation }),
                   (juce::Array<int> { 1, 2, 1, 1, 1, 1, 0 }));
        // Only the partner's uid is stored; the pointer to the partner must be linked again by
        // whoever reads the document.
        EXPECT_EQ (read->getTwinId(), partner.getUid());
        EXPECT_EQ (read->getTwinFocal(), nullptr);
        EXPECT_EQ (read->excludedIds, focal->excludedIds);
        EXPECT_TRUE (read->coveredIds.isEmpty());
        ASSERT_NE (read->getInputSlice(), nullptr);
        EXPECT_EQ (read->getInputSlice()->getUid(), -9001);
        EXPECT_EQ (read->getInputSlice()->getName(), "Left");
    }
}

TEST (FocalSlice, TreeLayoutFollowsTheDocumentSchema)
{
    FocalSlice partner;
    FocalSlice focal;
    focal.setName ("Focal 1");
    focal.excludedIds = { 3, 4 };
    focal.setInputSlice (makeInputSlice (8, "In", { 0, 0, 10, 10 }).toValueTree());
    focal.setTwin (&partner);

    auto tree = focal.toValueTree();
    EXPECT_EQ (tree.getType().toString(), "slice");
    ASSERT_EQ (tree.getNumChildren(), 2);
    EXPECT_EQ (tree.getChild (0).getType().toString(), "shape");

    auto focalTree = tree.getChild (1);
    EXPECT_EQ (focalTree.getType().toString(), "focal");

    juce::StringArray names;
    for (int i = 0; i < focalTree.getNumProperties(); ++i)
        names.add (focalTree.getPropertyName (i).toString());

    // The property names must appear in this order.
    EXPECT_EQ (names.joinIntoString (","), "distribution,flip,mirror,extend,cover,twin,twinId,twinOrientation");

    ASSERT_EQ (focalTree.getNumChildren(), 2);
    auto input = focalTree.getChild (0);
    EXPECT_EQ (input.getType().toString(), "inputSlice");
    EXPECT_EQ ((juce::int64) input["uid"], 8);
    EXPECT_TRUE (input.getChildWithName ("inputPath").isValid());
    EXPECT_TRUE (input.getChildWithName ("outputPath").isValid());

    auto excluded = focalTree.getChild (1);
    EXPECT_EQ (excluded.getType().toString(), "excluded");
    ASSERT_EQ (excluded.getNumChildren(), 2);
    // Each exclusion is written as a slice child that carries only its uid.
    EXPECT_EQ (excluded.getChild (1).getType().toString(), "slice");
    EXPECT_EQ (excluded.getChild (1).getNumProperties(), 1);
    EXPECT_EQ ((juce::int64) excluded.getChild (1)["uid"], 4);

    // The input slice's tree is written afresh each time, never re-parented.
    EXPECT_EQ (focal.toValueTree().getChild (1).getChild (0).getNumChildren(), input.getNumChildren());
}

TEST (FocalSlice, TwinPropertiesAreWrittenOnlyWhileLinked)
{
    auto tree = juce::ValueTree::fromXml (
        "<slice name=\"F\" uid=\"5\"><focal twin=\"1\" twinId=\"99\" twinOrientation=\"0\"><excluded/></focal></slice>");
    auto focal = FocalSlice::fromValueTree (tree);

    ASSERT_NE (focal, nullptr);
    EXPECT_EQ (focal->getTwinId(), 99);
    EXPECT_EQ (focal->getTwinFocal(), nullptr);

    // The tree read here has a twinId but no linked partner, so twinId and twinOrientation are
    // left out when it is written again, while twin keeps its value.
    auto written = focal->toValueTree().getChildWithName ("focal");
    EXPECT_FALSE (written.hasProperty ("twinId"));
    EXPECT_FALSE (written.hasProperty ("twinOrientation"));
    EXPECT_EQ ((int) written["twin"], 1);
}

TEST (FocalSlice, ReadingTakesDefaultsAndDropsRepeatedExclusions)
{
    auto tree = juce::ValueTree::fromXml (
        "<slice name=\"F\" uid=\"12\"><focal flip=\"2\">"
        "<excluded><slice uid=\"7\"/><slice uid=\"8\"/><slice uid=\"7\"/></excluded></focal></slice>");
    auto focal = FocalSlice::fromValueTree (tree);

    ASSERT_NE (focal, nullptr);
    EXPECT_EQ (focal->getUid(), 12);
    EXPECT_EQ (focal->flip, 2);
    EXPECT_EQ ((juce::Array<int> { focal->distribution, focal->mirror, focal->cover, focal->extend, focal->twin }),
               (juce::Array<int> { 0, 0, 0, 0, 0 }));
    EXPECT_EQ (focal->twinOrientation, 1);
    EXPECT_EQ (focal->getTwinId(), 0);
    // Optional properties left out of the tree take their defaults, with twinOrientation
    // defaulting to 1 and the rest to 0. A repeated exclusion is dropped, and the first order is
    // kept.
    EXPECT_EQ (focal->excludedIds, (juce::Array<juce::int64> { 7, 8 }));
    EXPECT_EQ (focal->getInputSlice(), nullptr);

    // An invalid tree gives no focal at all.
    EXPECT_EQ (FocalSlice::fromValueTree ({}), nullptr);
}

TEST (FocalSlice, SetInputSliceTakesItsOutlineAndKeepsThePlacement)
{
    auto focal = FocalSlice::fromLookSize (1920, 1080, { 0, 0, 400, 400 }, 0.4f);
    auto centre = stageBounds (*focal).getCentre();
    auto before = focal->toValueTree();

    // A tree of the wrong type must leave the focal's tree exactly as it was.
    focal->setInputSlice (juce::ValueTree ("focal"));
    EXPECT_TRUE (focal->toValueTree().isEquivalentTo (before));

    auto input = makeInputSlice (31, "Right", { 500, 0, 300, 100 });
    focal->setInputSlice (input.toValueTree());

    ASSERT_NE (focal->getInputSlice(), nullptr);
    EXPECT_EQ (focal->getInputSlice()->getUid(), 31);
    // The outline's bounds start at the origin even though the input rectangle lies at x = 500.
    // The rotation and the stage centre measured before the call are kept.
    expectRectNear (focal->getShape().getBounds(), { 0, 0, 300, 100 });
    EXPECT_FLOAT_EQ (focal->getTransform().rotation, 0.4f);
    expectPointNear (stageBounds (*focal).getCentre(), centre);
}

TEST (FocalSlice, SetTwinHandsOverTheTwinOptionsAndUnlinkingResetsThem)
{
    FocalSlice focal, partner;
    focal.twin = 1;
    focal.twinOrientation = 0;
    focal.setTwin (&partner);

    EXPECT_EQ (focal.getTwinFocal(), &partner);
    EXPECT_EQ (focal.getTwinId(), partner.getUid());
    // Linking copies the twin options onto the partner but does not link the partner back.
    EXPECT_EQ (partner.twin, 1);
    EXPECT_EQ (partner.twinOrientation, 0);
    EXPECT_EQ (partner.getTwinFocal(), nullptr);

    RecordingItem partnerItem;
    partner.setStageItem (&partnerItem);
    partnerItem.setSelected (true);

    // Unlinking deselects the partner's stage item and returns this focal's own twin settings to
    // twin 0 and orientation 1.
    focal.setTwin (nullptr);

    EXPECT_FALSE (partnerItem.isSelected());
    EXPECT_EQ (focal.getTwinFocal(), nullptr);
    EXPECT_EQ (focal.getTwinId(), 0);
    EXPECT_EQ (focal.twin, 0);
    EXPECT_EQ (focal.twinOrientation, 1);
}

TEST (FocalSlice, SelectionReachesThePartnersItemOnlyWhenItDiffers)
{
    FocalSlice focal, partner;
    focal.setTwin (&partner);
    partner.setTwin (&focal);

    RecordingItem partnerItem;
    partner.setStageItem (&partnerItem);

    focal.setSelected (true);
    EXPECT_TRUE (focal.isSelected());
    EXPECT_TRUE (partnerItem.isSelected());
    // Each change of selection calls the partner's item once; selecting again while already
    // selected adds no call.
    EXPECT_EQ (partnerItem.calls, 1);

    focal.setSelected (true);
    EXPECT_EQ (partnerItem.calls, 1);

    focal.setSelected (false);
    EXPECT_FALSE (partnerItem.isSelected());
    EXPECT_EQ (partnerItem.calls, 2);

    // A partner without an item, or an item the canvas already deleted, is skipped.
    {
        RecordingItem shortLived;
        partner.setStageItem (&shortLived);
    }

    // Once its stage item has been destroyed, the partner reports no item, and selecting the focal
    // must still work.
    EXPECT_EQ (partner.getStageItem(), nullptr);
    focal.setSelected (true);
    EXPECT_TRUE (focal.isSelected());
}

TEST (FocalSlice, DeletingAFocalUnlinksItsPartner)
{
    FocalSlice survivor;
    {
        FocalSlice doomed;
        survivor.setTwin (&doomed);
        doomed.setTwin (&survivor);
    }

    // The destroyed partner's pointer is cleared, but its id stays so that the link can still be
    // written or found again.
    EXPECT_EQ (survivor.getTwinFocal(), nullptr);
    EXPECT_NE (survivor.getTwinId(), 0);
}
