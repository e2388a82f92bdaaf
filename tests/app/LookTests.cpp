/*
 * Checks Look on its own. It covers defaults, how adding focals interacts with a scaler or preset
 * binding, and resolution changes that rescale focals while keeping their stage position. It also
 * covers the tree format and its fallbacks when read, twin linking on read, and that
 * writeValueBits changes with every change of the serialised text. Helpers build focals for a 1920
 * x 1080 Look, serialised input slices, and stage corners, so placements can be compared before
 * and after a change.
 */
#include "app/Look.h"

#include "SliceTestHelpers.h"

using namespace sliceTests;

namespace
{
    std::unique_ptr<FocalSlice> makeFocal (juce::Rectangle<float> area, float angle = 0.0f)
    {
        return FocalSlice::fromLookSize (1920, 1080, area, angle);
    }

    juce::ValueTree inputSliceTree (juce::int64 id)
    {
        ArenaSliceRecord record;
        record.name = "In " + juce::String (id);
        record.uniqueId = id;
        record.inputRect.addRectangle (0.0f, 0.0f, 200.0f, 100.0f);
        return ArenaSlice (record).toValueTree();
    }

    // Corners run clockwise from the top left of the outline's bounds, mapped through the
    // placement, so corner i can be compared across a change. This catches a lost rotation, which
    // a placed bounding box could hide.
    juce::Array<juce::Point<float>> stageCorners (const FocalSlice& focal)
    {
        auto bounds = focal.getShape().getBounds();
        juce::Array<juce::Point<float>> corners;

        for (auto p : { bounds.getTopLeft(), bounds.getTopRight(), bounds.getBottomRight(), bounds.getBottomLeft() })
            corners.add (p.transformedBy (focal.getTransform().transform));

        return corners;
    }

    // Keeps the stored order, so joining the names checks both which optional properties were
    // written and in what order.
    juce::StringArray propertyNames (const juce::ValueTree& tree)
    {
        juce::StringArray names;

        for (int i = 0; i < tree.getNumProperties(); ++i)
            names.add (tree.getPropertyName (i).toString());

        return names;
    }
}

TEST (Look, StartsAtFullHdWithoutBindingsOrFocals)
{
    // Scaler 0 means no screen binding, which is what adding a focal resets it to below.
    Look look;
    EXPECT_NE (look.getUid(), 0);
    EXPECT_EQ (look.getWidth(), 1920);
    EXPECT_EQ (look.getHeight(), 1080);
    EXPECT_EQ (look.getScaler(), 0);
    EXPECT_FALSE (look.hasPreset());
    EXPECT_TRUE (look.getFocals().isEmpty());
}

TEST (Look, AddFocalNamesByCountAndDropsTheScreenBinding)
{
    Look source;
    source.addFocal (makeFocal ({ 0, 0, 10, 10 }));
    source.addFocal (makeFocal ({ 0, 0, 10, 10 }))->setName ("Focal 3");

    auto tree = source.toValueTree();
    // The scaler is set on the tree instead of through setScaler, because setScaler deletes
    // focals.
    tree.setProperty ("scaler", 77, nullptr);
    auto look = Look::fromValueTree (tree);
    ASSERT_EQ (look->getScaler(), 77);

    auto* added = look->addFocal (makeFocal ({ 0, 0, 10, 10 }));

    // The name comes from the new count, 3, even though a focal named "Focal 3" already exists.
    EXPECT_EQ (added->getName(), "Focal 3");
    EXPECT_EQ (look->getFocals().size(), 3);
    // Adding a focal drops the screen binding back to 0, and adding nullptr adds nothing and
    // returns nullptr.
    EXPECT_EQ (look->getScaler(), 0);
    EXPECT_EQ (look->addFocal (nullptr), nullptr);
}

TEST (Look, BindingToAScreenOrAPresetDeletesTheFocals)
{
    Look look;
    look.addFocal (makeFocal ({ 0, 0, 10, 10 }));
    look.setScaler (5);
    // Binding to a screen clears the focals, and binding to a preset below clears them the same
    // way.
    EXPECT_TRUE (look.getFocals().isEmpty());
    EXPECT_EQ (look.getScaler(), 5);

    look.addFocal (makeFocal ({ 0, 0, 10, 10 }));
    look.setRoiFile ("Show ROI");
    EXPECT_TRUE (look.getFocals().isEmpty());
    EXPECT_EQ (look.getRoiFile(), "Show ROI");
    EXPECT_TRUE (look.hasPreset());
}

TEST (Look, ResolutionChangeKeepsEveryFocalOnTheStage)
{
    Look look;
    look.addFocal (makeFocal ({ 46000, 46000, 500, 300 }));
    look.addFocal (makeFocal ({ 45000, 46500, 800, 200 }, 0.7f));
    look.addFocal (makeFocal ({ 47000, 45000, 300, 300 }, -1.2f))->setInputSlice (inputSliceTree (9));

    juce::Array<juce::Array<juce::Point<float>>> before;
    for (auto* focal : look.getFocals())
        before.add (stageCorners (*focal));

    // Only the content rectangle and placements change here, so each focal's corners must land
    // within 0.05 of where they were, far from the origin and under rotation alike.
    ASSERT_TRUE (look.setResolution (1080, 1080));
    EXPECT_EQ (look.getWidth(), 1080);
    EXPECT_EQ (look.getHeight(), 1080);

    for (int i = 0; i < look.getFocals().size(); ++i)
    {
        SCOPED_TRACE (i);
        auto* focal = look.getFocals()[i];

        // A focal on an input slice takes the content rectangle too, and
        // keeps its place on the stage all the same.
        expectRectNear (focal->getShape().getBounds(), { 0, 0, 1080, 1080 });

        auto after = stageCorners (*focal);
        for (int c = 0; c < 4; ++c)
            expectPointNear (after[c], before[i][c], 0.05f);
    }

    EXPECT_FLOAT_EQ (look.getFocals()[1]->getTransform().rotation, 0.7f);
    // The input slice binding of the third focal survives the change.
    EXPECT_NE (look.getFocals()[2]->getInputSlice(), nullptr);
}

TEST (Look, ResolutionsThatAreNotPositiveAreRefused)
{
    Look look;
    look.addFocal (makeFocal ({ 0, 0, 100, 100 }));
    auto before = look.toValueTree();

    for (auto size : { juce::Point<int> (0, 0), juce::Point<int> (1080, 0), juce::Point<int> (-1920, 1080) })
    {
        // A zero or negative width or height returns false and leaves the whole Look, focals
        // included, exactly as its tree shows it was.
        EXPECT_FALSE (look.setResolution (size.x, size.y)) << size.toString();
        EXPECT_TRUE (look.toValueTree().isEquivalentTo (before));
    }
}

TEST (Look, TreeRoundTripWithTwinsLinkedAgain)
{
    Look look;
    look.setName ("Look 2");
    look.setRoiFile ("Show ROI");
    ASSERT_TRUE (look.setResolution (3840, 2160));
    auto* a = look.addFocal (makeFocal ({ 0, 0, 100, 100 }));
    auto* b = look.addFocal (makeFocal ({ 200, 0, 100, 100 }));
    a->setInputSlice (inputSliceTree (4));
    a->twin = 1;
    a->twinOrientation = 0;
    a->setTwin (b);
    b->setTwin (a);
    a->excludedIds = { 8 };

    auto tree = look.toValueTree();
    // Without a scaler no scaler property is written, the size is stored as x and y, and roifile
    // comes last.
    EXPECT_EQ (propertyNames (tree).joinIntoString (","), "name,uid,x,y,roifile");

    // Reads straight from the tree and from its XML text, where every property comes back as a
    // string.
    for (auto& source : { tree, juce::ValueTree::fromXml (tree.toXmlString()) })
    {
        auto read = Look::fromValueTree (source);

        EXPECT_EQ (read->getName(), "Look 2");
        EXPECT_EQ (read->getUid(), look.getUid());
        EXPECT_EQ (read->getWidth(), 3840);
        EXPECT_EQ (read->getHeight(), 2160);
        EXPECT_EQ (read->getRoiFile(), "Show ROI");
        EXPECT_EQ (read->getScaler(), 0);
        ASSERT_EQ (read->getFocals().size(), 2);

        auto* ra = read->getFocals()[0];
        auto* rb = read->getFocals()[1];
        EXPECT_EQ (ra->getUid(), a->getUid());
        EXPECT_EQ (ra->getTwinFocal(), rb);
        EXPECT_EQ (rb->getTwinFocal(), ra);
        EXPECT_EQ (rb->getTwinId(), ra->getUid());
        EXPECT_EQ (rb->twin, 1);
        EXPECT_EQ (rb->twinOrientation, 0);
        EXPECT_EQ (ra->excludedIds, (juce::Array<juce::int64> { 8 }));
        EXPECT_EQ (ra->getInputSlice()->getUid(), 4);
        // Writing the read Look again gives an equivalent tree, so nothing is lost in the round
        // trip.
        EXPECT_TRUE (read->toValueTree().isEquivalentTo (tree));
    }
}

TEST (Look, OptionalPartsAreWrittenOnlyWhenSet)
{
    Look look;
    look.setName ("Plain");
    auto tree = look.toValueTree();

    EXPECT_EQ (tree.getType().toString(), "Look");
    // A plain Look writes only name, uid, x and y, and no children.
    EXPECT_EQ (propertyNames (tree).joinIntoString (","), "name,uid,x,y");
    EXPECT_EQ (tree.getNumChildren(), 0);

    look.setScaler (-42);
    tree = look.toValueTree();
    // A negative scaler is still written, so only 0 counts as no binding.
    EXPECT_EQ (propertyNames (tree).joinIntoString (","), "name,uid,x,y,scaler");
    EXPECT_EQ ((juce::int64) tree["scaler"], -42);

    look.addFocal (makeFocal ({ 0, 0, 10, 10 }));   // drops the binding
    tree = look.toValueTree();
    EXPECT_EQ (propertyNames (tree).joinIntoString (","), "name,uid,x,y");
    ASSERT_EQ (tree.getNumChildren(), 1);
    EXPECT_EQ (tree.getChild (0).getType().toString(), "focals");
}

TEST (Look, ReadingFallsBackToFullHdForUnusableSizes)
{
    struct Case { const char* xml; int width, height; };

    // Unless both sizes parse as positive numbers, both fall back to 1920 x 1080. For example, x
    // 1280 with y 0 gives 1920 x 1080, not 1280 x 1080.
    for (auto& c : { Case { "<Look name=\"L\" uid=\"3\"/>",                          1920, 1080 },
                     Case { "<Look name=\"L\" uid=\"3\" x=\"0\" y=\"0\"/>",          1920, 1080 },
                     Case { "<Look name=\"L\" uid=\"3\" x=\"1280\" y=\"0\"/>",       1920, 1080 },
                     Case { "<Look name=\"L\" uid=\"3\" x=\"-640\" y=\"480\"/>",     1920, 1080 },
                     Case { "<Look name=\"L\" uid=\"3\" x=\"wide\" y=\"tall\"/>",    1920, 1080 },
                     Case { "<Look name=\"L\" uid=\"3\" x=\"1280\" y=\"720\"/>",     1280, 720 } })
    {
        auto look = Look::fromValueTree (juce::ValueTree::fromXml (c.xml));
        EXPECT_EQ (look->getWidth(), c.width) << c.xml;
        EXPECT_EQ (look->getHeight(), c.height) << c.xml;
        EXPECT_EQ (look->getUid(), 3);
        EXPECT_EQ (look->getScaler(), 0);
        EXPECT_FALSE (look->hasPreset());

        // A Look read that way can change its size without dividing by zero.
        look->addFocal (makeFocal ({ 0, 0, 100, 100 }));
        ASSERT_TRUE (look->setResolution (1000, 1000));
        EXPECT_TRUE (look->getFocals()[0]->getTransform().isInvertible()) << c.xml;
    }
}

TEST (Look, TwinsLinkOnlyAsDistinctUnlinkedPairsWithinTheLook)
{
    // 1 <-> 2 pair; 3 names 2 (already taken); 4 names itself; 5 names an id in no focal.
    auto focal = [] (int id, int twinId)
    {
        return "<slice name=\"F" + juce::String (id) + "\" uid=\"" + juce::String (id) + "\"><shape path=\"\"/>"
               "<focal twin=\"1\" twinOrientation=\"0\" twinId=\"" + juce::String (twinId) + "\"><excluded/></focal></slice>";
    };

    auto xml = "<Look name=\"L\" uid=\"1\" x=\"1920\" y=\"1080\"><focals>" + focal (1, 2) + focal (2, 0) + focal (3, 2)
             + focal (4, 4) + focal (5, 99) + "</focals></Look>";
    auto look = Look::fromValueTree (juce::ValueTree::fromXml (xml));
    auto& focals = look->getFocals();
    ASSERT_EQ (focals.size(), 5);

    // Focal 1 names 2 while 2 names 0, yet both end up linked and 2 reports twinId 1, so one side
    // naming the other is enough.
    EXPECT_EQ (focals[0]->getTwinFocal(), focals[1]);
    EXPECT_EQ (focals[1]->getTwinFocal(), focals[0]);
    EXPECT_EQ (focals[1]->getTwinId(), 1);
    EXPECT_EQ (focals[1]->twinOrientation, 0);

    // Focal 3 names a focal already paired, 4 names itself and 5 names an id no focal has, so none
    // of them links.
    for (int i : { 2, 3, 4 })
        EXPECT_EQ (focals[i]->getTwinFocal(), nullptr) << i;
}

// A commit compares these bits instead of the text: every change of what
// the text holds must change them, a zero's sign and the input slice's
// values included.
TEST (Look, ValueBitsChangeWheneverTheTextChanges)
{
    // Writes the bits to memory, so two states compare as plain blocks.
    auto bitsOf = [] (const Look& look)
    {
        juce::MemoryOutputStream out;
        look.writeValueBits (out);
        return out.getMemoryBlock();
    };

    // Negating turns +0 into -0, which compares equal as a float but differs in bits and in the
    // text.
    auto flipSign = [] (float& value) { value = -value; };

    auto inputTree = [] (std::function<void (juce::ValueTree&)> change)
    {
        auto tree = inputSliceTree (7);
        change (tree);
        return tree;
    };

    struct Case { const char* what; std::function<void (Look&, FocalSlice&, FocalSlice&)> change; };
    const Case cases[] {
        { "the Look's name",        [] (Look& l, FocalSlice&, FocalSlice&) { l.setName ("Other"); } },
        { "the resolution",         [] (Look& l, FocalSlice&, FocalSlice&) { l.setResolution (1280, 720); } },
        { "the scaler",             [] (Look& l, FocalSlice&, FocalSlice&) { l.setScaler (5); } },
        { "the focals' order",      [] (Look& l, FocalSlice&, FocalSlice&) { l.getFocals().swap (0, 1); } },
        { "a focal's name",         [] (Look&, FocalSlice& a, FocalSlice&) { a.setName ("Front"); } },
        { "a zero of the outline turned negative", [] (Look&, FocalSlice& a, FocalSlice&)
            {
                juce::Path outline;
                // Starting at -0 gives the 1920 x 1080 content rectangle in every respect except
                // the sign of one zero.
                outline.startNewSubPath (-0.0f, 0.0f);
                outline.lineTo (1920.0f, 0.0f);
                outline.lineTo (1920.0f, 1080.0f);
                outline.lineTo (0.0f, 1080.0f);
                outline.closeSubPath();
                a.setShape (outline);
            } },
        { "a zero of the placement's sign", [&] (Look&, FocalSlice& a, FocalSlice&)
            {
                auto placement = a.getTransform();
                // The case relies on mat01 being a zero in an unrotated focal's placement.
                flipSign (placement.transform.mat01);
                a.setTransform (placement);
            } },
        { "the rotation's zero's sign", [&] (Look&, FocalSlice& a, FocalSlice&)
            {
                auto placement = a.getTransform();
                flipSign (placement.rotation);
                a.setTransform (placement);
            } },
        { "distribution",           [] (Look&, FocalSlice& a, FocalSlice&) { a.distribution = 1; } },
        { "flip",                   [] (Look&, FocalSlice& a, FocalSlice&) { a.flip = 3; } },
        { "mirror",                 [] (Look&, FocalSlice& a, FocalSlice&) { a.mirror = 1; } },
        { "extend",                 [] (Look&, FocalSlice& a, FocalSlice&) { a.extend = 2; } },
        { "cover",                  [] (Look&, FocalSlice& a, FocalSlice&) { a.cover = 1; } },
        { "the twin's orientation", [] (Look&, FocalSlice& a, FocalSlice&) { a.twinOrientation = 0; } },
        { "the twin unlinked",      [] (Look&, FocalSlice& a, FocalSlice&) { a.setTwin (nullptr); } },
        { "the exclusions' order",  [] (Look&, FocalSlice&, FocalSlice& b) { b.excludedIds = { 4, 3 }; } },
        { "the input slice's flip", [&] (Look&, FocalSlice& a, FocalSlice&)
            { a.setInputSlice (inputTree ([] (juce::ValueTree& t) { t.setProperty ("flip", 2, nullptr); })); } },
        { "the input slice's Arena placement", [&] (Look&, FocalSlice& a, FocalSlice&)
            {
                // Only the input slice's stored tree changes, so the bits must cover its values
                // and not just its uid.
                a.setInputSlice (inputTree ([] (juce::ValueTree& t)
                {
                    t.getChildWithName ("inputPath").getChild (0).setProperty ("t", "1,0,5,0,1,0", nullptr);
                }));
            } },
        { "the input slice's output outline", [&] (Look&, FocalSlice& a, FocalSlice&)
            {
                a.setInputSlice (inputTree ([] (juce::ValueTree& t)
                {
                    t.getChildWithName ("outputPath").setProperty ("path", "m 0 0 l 10 0 l 10 10 z", nullptr);
                }));
            } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Look look;
        auto* a = look.addFocal (makeFocal ({ 45000.0f, 45000.0f, 400.0f, 225.0f }));
        auto* b = look.addFocal (makeFocal ({ 46000.0f, 45000.0f, 400.0f, 225.0f }));
        a->twin = 1;
        a->setTwin (b);
        b->setTwin (a);
        a->setInputSlice (inputSliceTree (7));
        // The start state fills every part a case changes: a twin pair with settings, an input
        // slice and an exclusion list.
        b->excludedIds = { 3, 4 };

        const auto text = look.toValueTree().toXmlString();
        const auto bits = bitsOf (look);
        // Writing twice gives the same block, so the comparison after the change is meaningful.
        EXPECT_EQ (bitsOf (look), bits);

        c.change (look, *a, *b);
        // ASSERT makes sure the case really changed the text before the bits are required to
        // change as well.
        ASSERT_NE (look.toValueTree().toXmlString(), text);
        EXPECT_NE (bitsOf (look), bits);
    }
}
