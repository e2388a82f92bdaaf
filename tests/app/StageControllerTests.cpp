/*
 * Tests for StageController, which holds the stage's screens and slices. It builds them from setup
 * records, stores and restores them as a ValueTree, finds slices by id, and keeps the stage size,
 * setup file, zoom and a reference to the transformer manager. The local Stage also acts as its
 * own item state store, so folded and hidden flags can change the visible bounds. Screen and slice
 * records are made by small builders with fixed 1920 x 1080 screens.
 */
#include "app/ItemStateController.h"
#include "app/StageController.h"
#include "resolume/ArenaSetupReader.h"

#include "SliceTestHelpers.h"

using namespace sliceTests;

namespace
{
    juce::Path rectangle (float x, float y, float w, float h)
    {
        juce::Path path;
        path.startNewSubPath (x, y);
        path.lineTo (x + w, y);
        path.lineTo (x + w, y + h);
        path.lineTo (x, y + h);
        path.closeSubPath();
        return path;
    }

    ArenaSliceRecord sliceRecord (juce::int64 id, juce::Rectangle<float> r, float orientation = 0.0f)
    {
        ArenaSliceRecord record;
        record.uniqueId = id;
        record.name = "Slice " + juce::String (id);
        record.inputRect = rectangle (r.getX(), r.getY(), r.getWidth(), r.getHeight());
        record.inputOrientation = orientation;
        // The output outline is the same rectangle as the input.
        record.outputShape = record.inputRect;
        return record;
    }

    ArenaScreen screenRecord (juce::int64 id, std::initializer_list<ArenaSliceRecord> slices)
    {
        ArenaScreen screen;
        screen.uniqueId = id;
        screen.name = "Screen " + juce::String (id);
        screen.width = 1920;
        screen.height = 1080;

        for (auto& s : slices)
            screen.slices.add (s);

        return screen;
    }

    juce::File fixture (const char* name)
    {
        return juce::File (KORV_TEST_FIXTURES_DIR).getChildFile ("arena").getChildFile (name);
    }

    struct Stage : public StageController, public ItemStateController
    {
        // Registers itself as the item state store; setFolded and setHidden below act on this
        // object.
        Stage() { setItemStates (this); }
    };
}

TEST (StageController, VisibleSlicesBounds)
{
    struct Case { const char* what; juce::Array<ArenaScreen> screens; juce::Array<juce::int64> folded, hidden;
                  juce::Rectangle<float> expected; };
    // The bounds are the visible slices' union widened by 80 on each side. With nothing visible it
    // is a 160 x 160 box about the origin. For example, slice {10, 20, 100, 50} gives {-70, -60,
    // 260, 210}. Two screens join {10, 20, 100, 50} and {200, 300, 10, 10} into 10..210 by
    // 20..310, which becomes {-70, -60, 360, 450}.
    const Case cases[] {
        { "no screens",              {},                                                                    {},    {},   { -80, -80, 160, 160 } },
        { "one slice",               { screenRecord (1, { sliceRecord (11, { 10, 20, 100, 50 }) }) },       {},    {},   { -70, -60, 260, 210 } },
        { "screen folded",           { screenRecord (1, { sliceRecord (11, { 10, 20, 100, 50 }) }) },       { 1 }, {},   { -80, -80, 160, 160 } },
        { "slice hidden",            { screenRecord (1, { sliceRecord (11, { 10, 20, 100, 50 }),
                                                          sliceRecord (12, { 500, 500, 10, 10 }) }) },      {},    { 12 }, { -70, -60, 260, 210 } },
        { "two screens",             { screenRecord (1, { sliceRecord (11, { 10, 20, 100, 50 }) }),
                                       screenRecord (2, { sliceRecord (21, { 200, 300, 10, 10 }) }) },      {},    {},   { -70, -60, 360, 450 } },
        { "empty slice ignored",     { screenRecord (1, { sliceRecord (11, { 10, 20, 100, 50 }),
                                                          sliceRecord (12, { 900, 900, 0, 40 }) }) },       {},    {},   { -70, -60, 260, 210 } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Stage stage;
        stage.setScreens (c.screens);

        for (auto id : c.folded) stage.setFolded (id, true);
        for (auto id : c.hidden) stage.setHidden (id, true);

        expectRectNear (stage.getVisibleSlicesBounds(), c.expected);
    }
}

TEST (StageController, ScreensFromRecordsKeepEverything)
{
    StageController stage;
    stage.setScreens (readArenaScreens (fixture ("screens.xml")));

    auto screens = stage.getScreens();
    ASSERT_EQ (screens.size(), 3);
    EXPECT_EQ (stage.getSliceCount(), 4);
    // A negative 64-bit id must come through whole.
    EXPECT_EQ (screens[0]->getId(), -1234567890123);
    EXPECT_EQ (screens[0]->getName(), "Main");
    EXPECT_EQ (screens[0]->screen.width, 1920);
    EXPECT_EQ (screens[0]->screen.slices.size(), 3);
    EXPECT_FALSE (screens[1]->screen.visible);

    // Slices in the record list's order, with Arena's ids.
    EXPECT_EQ (screens[0]->slices[0]->getUid(), 103);
    // Slices keep the order of the record list (103 first, 101 third), not the order of their ids.
    EXPECT_EQ (screens[0]->slices[2]->getUid(), 101);
}

TEST (StageController, ScreensTreeRoundTrip)
{
    StageController stage;
    stage.setScreens ({ screenRecord (-5, { sliceRecord (11, { 10, 20, 100, 50 }, 0.3f), sliceRecord (12, { 0, 0, 5, 5 }) }),
                        screenRecord (6, {}) });

    auto tree = stage.storeScreens();
    ASSERT_TRUE (tree.hasType ("arenaScreens"));
    ASSERT_EQ (tree.getNumChildren(), 2);
    EXPECT_TRUE (tree.getChild (0).hasType ("screen"));
    // The stored properties come in a fixed order: name, then uid.
    EXPECT_EQ (tree.getChild (0).getPropertyName (0).toString(), "name");
    EXPECT_EQ (tree.getChild (0).getPropertyName (1).toString(), "uid");

    // Going through XML text checks that everything needed survives as text, not only in memory.
    auto stored = juce::ValueTree::fromXml (tree.toXmlString());
    stored.getChild (0).appendChild (juce::ValueTree ("focal"), nullptr);   // no slice: skipped

    StageController restored;
    restored.setScreens ({ screenRecord (99, {}) });
    // Restoring replaces screen 99 entirely, so only the two stored screens remain.
    restored.restoreScreens (stored);

    auto screens = restored.getScreens();
    ASSERT_EQ (screens.size(), 2);
    EXPECT_EQ (screens[0]->getId(), -5);
    EXPECT_EQ (screens[0]->getName(), "Screen -5");
    // The tree keeps only the id, name and slices of a screen. Visibility, size and the slice
    // records come back empty.
    EXPECT_FALSE (screens[0]->screen.visible);
    EXPECT_EQ (screens[0]->screen.width, 0);
    EXPECT_EQ (screens[0]->screen.height, 0);
    EXPECT_TRUE (screens[0]->screen.slices.isEmpty());
    ASSERT_EQ (screens[0]->slices.size(), 2);
    EXPECT_EQ (screens[1]->slices.size(), 0);

    auto original = stage.getScreens()[0]->slices[0];
    auto back = screens[0]->slices[0];
    EXPECT_EQ (back->getUid(), 11);
    expectTransformNear (back->getTransform().transform, original->getTransform().transform);
    // Placement and outline are compared within a tolerance, because they passed through text.
    expectPathNear (back->getShape(), original->getShape());
}

// Slices are found by id through an index; whatever replaces the screens
// (new records, a tree read again, a reload keeping some screens) is what is
// found next, and an id of no slice finds nothing however often it is asked.
TEST (StageController, FindSliceFindsTheSliceOfTheScreensAsTheyAreNow)
{
    Stage stage;
    stage.setScreens ({ screenRecord (1, { sliceRecord (11, { 0, 0, 10, 10 }), sliceRecord (12, { 0, 0, 5, 5 }) }),
                        screenRecord (2, { sliceRecord (21, { 0, 0, 10, 10 }) }) });

    auto expectFound = [&stage] (juce::int64 id, ArenaSlice* slice, StageScreen* screen, const char* when)
    {
        StageScreen* holder = nullptr;
        EXPECT_EQ (stage.findSlice (id, &holder), slice) << id << ", " << when;
        EXPECT_EQ (holder, screen) << id << ", " << when;
    };

    auto first = stage.getScreens();
    expectFound (12, first[0]->slices[1], first[0], "records");
    expectFound (21, first[1]->slices[0], first[1], "records");

    for (int i = 0; i < 2; ++i)
        expectFound (99, nullptr, nullptr, "no such slice");

    // New records: the old ids are gone, the new ones found.
    stage.setScreens ({ screenRecord (3, { sliceRecord (31, { 0, 0, 10, 10 }) }),
                        screenRecord (1, { sliceRecord (11, { 0, 0, 10, 10 }) }) });
    auto second = stage.getScreens();
    expectFound (31, second[0]->slices[0], second[0], "new records");
    expectFound (11, second[1]->slices[0], second[1], "new records");
    expectFound (12, nullptr, nullptr, "new records");

    // Read from a tree with the screens in another order and one slice more,
    // once all afresh and once keeping the screens that did not change.
    auto tree = stage.storeScreens();
    tree.getChild (1).appendChild (ArenaSlice (sliceRecord (13, { 0, 0, 5, 5 })).toValueTree(), nullptr);
    tree.moveChild (1, 0, nullptr);

    stage.restoreScreens (tree);
    auto third = stage.getScreens();
    ASSERT_EQ (third[0]->slices.size(), 2);
    expectFound (13, third[0]->slices[1], third[0], "read from a tree");
    expectFound (31, third[1]->slices[0], third[1], "read from a tree");

    tree.getChild (0).removeChild (0, nullptr);
    // Screen 1, whose slice 11 was just removed from the tree, is picked by the predicate. Screen
    // 3 is not picked, and must come back as the very same object.
    stage.restoreScreens (tree, [] (const juce::ValueTree& screen) { return screen.getProperty ("uid").toString() == "1"; });
    auto fourth = stage.getScreens();
    ASSERT_EQ (fourth[1], third[1]) << "kept";
    expectFound (11, nullptr, nullptr, "removed");
    expectFound (13, fourth[0]->slices[0], fourth[0], "kept screens");
    expectFound (31, fourth[1]->slices[0], fourth[1], "kept screens");
}

TEST (StageController, SetupFileTree)
{
    juce::TemporaryFile temporary;
    auto setup = temporary.getFile();

    StageController stage;
    stage.setStageSize (2560, 1440);

    struct Case { const char* what; std::function<void()> prepare; bool valid; };
    // Only a setup file that exists as a regular file is stored. No file, a folder and a deleted
    // file all give an invalid tree.
    const Case cases[] {
        { "no setup file",   [&] { stage.setSetupFile ({}); },                                     false },
        { "a folder",        [&] { stage.setSetupFile (setup.getParentDirectory()); },             false },
        { "deleted file",    [&] { setup.deleteFile(); stage.setSetupFile (setup); },              false },
        { "existing file",   [&] { setup.replaceWithText ("<ScreenSetup/>"); stage.setSetupFile (setup); }, true },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.prepare();
        auto tree = stage.storeSetupFile();
        EXPECT_EQ (tree.isValid(), c.valid);

        if (tree.isValid())
        {
            EXPECT_TRUE (tree.hasType ("assFile"));
            EXPECT_EQ (tree.getProperty ("name").toString(), setup.getFullPathName());
            // The stage width and height are stored as the "x" and "y" properties.
            EXPECT_EQ ((int) tree.getProperty ("x"), 2560);
            EXPECT_EQ ((int) tree.getProperty ("y"), 1440);

            StageController restored;
            restored.restoreSetupFile (juce::ValueTree::fromXml (tree.toXmlString()));
            EXPECT_EQ (restored.getSetupFile(), setup);
            EXPECT_EQ (restored.getStageWidth(), 2560);
            EXPECT_EQ (restored.getStageHeight(), 1440);
        }
    }

    // A setup path written on Windows names no file here.
    juce::ValueTree windows ("assFile");
    windows.setProperty ("name", "C:\\Users\\me\\Documents\\Resolume Arena\\Preferences\\AdvancedOutput.xml", nullptr);
    windows.setProperty ("x", 1920, nullptr);
    // A path this system can't resolve gives an empty setup file, but the stage size is still
    // read. The missing "y" leaves the height 0.
    stage.restoreSetupFile (windows);
    EXPECT_EQ (stage.getSetupFile(), juce::File());
    EXPECT_EQ (stage.getStageWidth(), 1920);
    EXPECT_EQ (stage.getStageHeight(), 0);
}

TEST (StageController, ResetPutsSlicesBackWhereArenaHasThem)
{
    StageController stage;
    stage.setScreens ({ screenRecord (1, { sliceRecord (11, { 10, 20, 100, 50 }, 0.4f), sliceRecord (12, { 0, 0, 5, 5 }) }) });

    auto* moved = stage.getScreens()[0]->slices[0];
    auto* other = stage.getScreens()[0]->slices[1];
    auto arenaPlacement = moved->getArenaTransform();

    for (auto* slice : { moved, other })
        slice->setTransform ({ juce::AffineTransform::translation (500.0f, 0.0f), 1.0f });

    // Ids of no slice change nothing, and both slices keep the placement given above.
    stage.resetSliceTransforms ({ 999, 12345 });   // unknown ids, a focal's id: nothing
    EXPECT_EQ (moved->getTransform().transform, juce::AffineTransform::translation (500.0f, 0.0f));

    stage.resetSliceTransforms ({ 11 });
    EXPECT_EQ (moved->getTransform().transform, arenaPlacement.transform);
    // The reset restores the placement and rotation that setScreens built from the record,
    // including its 0.4 orientation. Slice 12, not named, keeps its moved placement.
    EXPECT_EQ (moved->getTransform().rotation, 0.4f);
    EXPECT_EQ (other->getTransform().transform, juce::AffineTransform::translation (500.0f, 0.0f));
}

TEST (StageController, ZoomAndFitCallbacks)
{
    StageController stage;
    EXPECT_EQ (stage.getZoom(), 1.0f);

    // Without callbacks, setZoom only stores the value and requestZoomToFit has no effect.
    stage.setZoom (3.0f);   // no callback set: only stores
    EXPECT_EQ (stage.getZoom(), 3.0f);
    stage.requestZoomToFit();

    float seen = 0.0f;
    int fits = 0;
    stage.zoomCallback = [&] { seen = stage.getZoom(); };
    stage.zoomToFitCallback = [&] { ++fits; };
    stage.setZoom (2.0f);
    stage.requestZoomToFit();
    // The callback already sees the new zoom, so the value is stored before the callback is
    // called.
    EXPECT_EQ (seen, 2.0f);
    EXPECT_EQ (fits, 1);
}

TEST (StageController, TransformerManagerReferenceClearsWhenTheManagerGoes)
{
    StageController stage;
    // With no manager set, the lookup gives nullptr.
    EXPECT_EQ (stage.getTransformerManager<TransformableComponent>(), nullptr);

    auto manager = std::make_unique<TransformableComponent>();
    stage.setTransformerManager (manager.get());
    EXPECT_EQ (stage.getTransformerManager<TransformableComponent>(), manager.get());

    // The stored reference doesn't keep the manager alive; once it is destroyed, the lookup gives
    // nullptr instead of a dangling pointer.
    manager.reset();
    EXPECT_EQ (stage.getTransformerManager<TransformableComponent>(), nullptr);
}
