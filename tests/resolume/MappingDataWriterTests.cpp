#include <gtest/gtest.h>

#include "app/KorvController.h"
#include "app/ProgramFolder.h"
#include "platform/SystemFolders.h"
#include "resolume/MappingDataWriter.h"
#include "ui/stage/NumberText.h"

#include <algorithm>

// The mapping file written straight from the model, against mapping files
// that the tree builder wrote for the same documents, and against the tree
// builder while the model is edited.
namespace
{
    juce::File mappingFixture (const juce::String& name)
    {
        return juce::File (KORV_TEST_FIXTURES_DIR).getChildFile ("mapping").getChildFile (name);
    }

    juce::MemoryBlock treeBytes (const MappingSnapshot& snapshot)
    {
        juce::MemoryOutputStream out;
        buildMappingData (snapshot).writeToStream (out);
        return out.getMemoryBlock();
    }

    // The controller with one of the fixture documents open. The documents
    // hold a 1920 x 1080 stage with every kind of slice (turned, ellipse,
    // two subpaths, every flip, output outlines of other points), a folded
    // screen and a hidden slice:
    // - "scaled": Looks scaled to each screen, one slice moved on the stage;
    // - "focals": Perspective and Duplicated focals, turned, with every
    //   flip, mirror and extend, complete and partial covers, exclusions,
    //   a hidden focal, twins, a Look scaled to no screen, an empty Look;
    // - "inputs": a Look on an input preset with focals on its slices, and
    //   a Look whose preset is missing.
    class MappingDocumentTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            getDocumentsFolder().deleteRecursively();
            controller = std::make_unique<KorvController> (KorvController::StartupJobs::skip);

            // The input preset the "inputs" document names.
            auto setup = platform::getUserDocumentsFolder().getChildFile ("roi-source.xml");
            mappingFixture ("roi-source.xml").copyFileTo (setup);
            ASSERT_TRUE (controller->savePreset (setup).wasOk());
            controller->reloadPresets();
        }

        void TearDown() override
        {
            controller.reset();
            getDocumentsFolder().deleteRecursively();
        }

        void open (const juce::String& name)
        {
            auto document = getDocumentsFolder().getChildFile (name + ".korv");
            mappingFixture (name + ".korv").copyFileTo (document);
            controller->openDocument (document);
            ASSERT_EQ (controller->getDocumentFile(), document);
        }

        MappingSnapshot snapshot() const   { return controller->takeMappingSnapshot(); }

        juce::MemoryBlock writtenMappingFile()
        {
            controller->commit();
            controller->flushPendingSave (false);

            juce::MemoryBlock bytes;
            getDocumentsFolder().getChildFile ("preferences/verts.dat").loadFileAsData (bytes);
            return bytes;
        }

        ArenaSlice* slice (juce::int64 id) const
        {
            for (auto* screen : controller->getScreens())
                for (auto* s : screen->slices)
                    if (s->getUid() == id)
                        return s;

            return nullptr;
        }

        std::unique_ptr<KorvController> controller;
    };
}

TEST_F (MappingDocumentTest, MappingFilesKeepTheBytesTheTreeBuilderWrote)
{
    for (auto* name : { "scaled", "focals", "inputs" })
    {
        SCOPED_TRACE (name);
        open (name);

        juce::MemoryBlock stored;
        ASSERT_TRUE (mappingFixture (juce::String (name) + ".dat").loadFileAsData (stored));

        MappingDataWriter writer;
        EXPECT_TRUE (*writer.write (snapshot()) == stored);
        EXPECT_TRUE (treeBytes (snapshot()) == stored);
        EXPECT_TRUE (writtenMappingFile() == stored);
    }
}

// The fixture documents were written with six significant digits for the
// placements and three decimals for the outlines. Opened, and opened again
// after the program wrote them in its own form, every slice and focal stands
// exactly where their text puts it: nothing is placed anew as it is read.
TEST_F (MappingDocumentTest, OldDocumentsOpenWithEveryItemWhereTheirTextPutsIt)
{
    for (auto* name : { "scaled", "focals", "inputs" })
    {
        SCOPED_TRACE (name);
        auto text = juce::ValueTree::fromXml (mappingFixture (juce::String (name) + ".korv").loadFileAsString());
        ASSERT_TRUE (text.isValid());

        // Every slice of the stage and every focal of a Look, as the text reads.
        std::vector<juce::ValueTree> itemTrees;

        for (auto screen : text.getChildWithName ("arenaScreens"))
            for (auto sliceTree : screen)
                itemTrees.push_back (sliceTree);

        for (auto look : text.getChildWithName ("looks"))
            for (auto focalTree : look.getChildWithName ("focals"))
                itemTrees.push_back (focalTree);

        ASSERT_FALSE (itemTrees.empty());

        auto expectWhereTheTextPutsThem = [&] (const char* when)
        {
            for (auto& tree : itemTrees)
            {
                const auto id = (juce::int64) tree["uid"];
                const KorvantisSlice* item = slice (id);

                for (auto* look : controller->getLooks())
                    if (item == nullptr)
                        item = look->findFocal (id);

                ASSERT_NE (item, nullptr) << when << ", item " << id;
                auto shape = tree.getChildWithName ("shape");
                auto placement = Transform::fromValueTree (shape.getChildWithName ("transform"));
                EXPECT_TRUE (item->getTransform().isExactly (placement))
                    << when << ", item " << id << ": " << shape.getChildWithName ("transform")["t"].toString();
                EXPECT_TRUE (item->getShape() == pathFromText (shape["path"].toString())) << when << ", item " << id;
            }
        };

        open (name);
        expectWhereTheTextPutsThem ("opened");

        writtenMappingFile();
        controller->openDocument (controller->getDocumentFile());
        expectWhereTheTextPutsThem ("written and opened again");
    }
}

// Every edit is followed by a write of the same writer, which keeps the Looks
// nothing changed for: the bytes must be the tree builder's all the same.
TEST_F (MappingDocumentTest, KeptLooksAreBuiltAgainOnlyWhenTheyChanged)
{
    open ("focals");
    MappingDataWriter writer;
    auto looks = controller->getNumLooks();

    auto expectWrite = [&] (const char* what, int looksBuilt)
    {
        auto now = snapshot();
        EXPECT_TRUE (*writer.write (now) == treeBytes (now)) << what;
        EXPECT_EQ (writer.getLooksBuiltByLastWrite(), looksBuilt) << what;
    };

    auto* perspective = controller->getLook (0);
    auto* duplicated = controller->getLook (1);
    auto* wallFocal = perspective->getFocals()[0];

    expectWrite ("first write", looks);
    expectWrite ("nothing changed", 0);

    perspective->setName ("Renamed");
    expectWrite ("a Look renamed", 1);

    wallFocal->flip = 3;
    expectWrite ("a focal flipped", 1);

    wallFocal->excludedIds.add (wallFocal->coveredIds.getFirst());
    expectWrite ("a slice excluded", 1);

    auto placement = wallFocal->getTransform();
    placement.transform = placement.transform.translated (3.0f, 0.0f);
    wallFocal->setTransform (placement);
    expectWrite ("a focal moved", 1);

    // Slice 203 lies under focals of three Looks: "Perspective",
    // "Duplicated" and "Nowhere".
    auto* small = slice (203);
    auto moved = small->getTransform();
    moved.transform = moved.transform.translated (0.0f, 2.0f);
    small->setTransform (moved);
    expectWrite ("a covered slice moved", 3);

    controller->ItemStateController::setHidden (wallFocal->getUid(), true);
    expectWrite ("a focal hidden", 1);

    duplicated->setResolution (640, 360);
    expectWrite ("a Look's resolution", 1);

    controller->setStageSize (1920, 1200);
    expectWrite ("the stage size", looks);

    controller->moveLook (0, 2);
    expectWrite ("Looks reordered", 0);

    controller->removeLook (controller->getLook (0));
    expectWrite ("a Look removed", 0);
}

// One value a Look's mapping or its stored text is made of, changed alone as
// the program changes it, on one of the fixture documents.
namespace
{
    struct ValueChange
    {
        juce::String what;
        const char* document;
        std::function<void()> change;
        bool changesTheMapping, changesTheLooksText;

        // Mends what a change left that the program itself never leaves
        // (a one-sided twin link), before the Looks are freed.
        std::function<void()> putBack = {};
    };

    // The placement with one of its numbers (mat00, mat01, mat02, mat10,
    // mat11, mat12, the rotation) changed.
    Transform withOneNumberChanged (Transform placement, int number)
    {
        auto& m = placement.transform;
        float* numbers[] { &m.mat00, &m.mat01, &m.mat02, &m.mat10, &m.mat11, &m.mat12, &placement.rotation };
        *numbers[number] += (number == 2 || number == 5) ? 7.0f : 0.125f;
        return placement;
    }

    const char* const numberNames[] { "mat00", "mat01", "mat02", "mat10", "mat11", "mat12", "rotation" };

    void changePlacementIn (juce::ValueTree parent, int number)
    {
        auto child = parent.getChildWithName ("transform");
        auto changed = Transform::toValueTree (withOneNumberChanged (Transform::fromValueTree (child), number));
        parent.removeChild (child, nullptr);
        parent.appendChild (changed, nullptr);
    }
}

// The writer keeps the bytes of every Look whose values it was made from are
// the same; the document keeps the text of every Look whose value bits are.
// So every value either is made from must be among them: each one changed
// alone leaves both files as a fresh build writes them. Each change reaches
// the mapping file, the Looks' text or both, so none is left untried.
TEST_F (MappingDocumentTest, EveryValueOfALookReachesTheMappingFileAndTheDocument)
{
    auto storedLooks = [this] { return controller->document.getChildWithName ("looks").toXmlString(); };

    auto freshLooks = [this]
    {
        juce::ValueTree looks ("looks");

        for (int i = 0; i < controller->getNumLooks(); ++i)
            looks.appendChild (controller->getLook (i)->toValueTree(), nullptr);

        return looks.toXmlString();
    };

    auto focal = [this] (int look, int index) { return controller->getLook (look)->getFocals()[index]; };
    auto wall = [focal] { return focal (0, 0); };        // Perspective, covers four slices whole
    auto twin = [focal] { return focal (2, 0); };        // linked to "Focal 1 Twin"
    auto onInput = [focal] { return focal (0, 0); };     // of the "inputs" Look on a preset
    auto formerPartner = std::make_shared<FocalSlice*> (nullptr);

    // A slice's values as a relink would leave them: read from its tree
    // with one value changed.
    auto editSlice = [this] (juce::int64 id, std::function<void (juce::ValueTree&)> edit)
    {
        auto* s = slice (id);
        auto tree = s->toValueTree();
        edit (tree);
        *s = *ArenaSlice::fromValueTree (tree);
        controller->updateFocalCoverage();
    };

    // The focal's input slice read from its tree with one value changed; the
    // focal keeps its placement.
    auto editInputSlice = [this, onInput] (std::function<void (juce::ValueTree&)> edit)
    {
        auto* f = onInput();
        auto tree = f->getInputSlice()->toValueTree();
        edit (tree);
        auto placement = f->getTransform();
        f->setInputSlice (tree);
        f->setTransform (placement);
        controller->changeFocalOptions();
    };

    // The preset of the "inputs" document is made anew for each change.
    const auto setup = platform::getUserDocumentsFolder().getChildFile ("roi-source.xml");

    auto setPresetResolution = [this] (const juce::String& resolution)
    {
        auto file = getDocumentsFolder().getChildFile ("inputs/roi-source ROI.xml");
        auto preset = juce::parseXML (file);
        ASSERT_NE (preset, nullptr);
        ASSERT_EQ (preset->getStringAttribute ("resolution"), "1280, 720");
        preset->setAttribute ("resolution", resolution);
        ASSERT_TRUE (preset->writeTo (file));
        controller->reloadPresets();
    };

    auto setOption = [this] (FocalSlice* f, int FocalSlice::* option, int value)
    {
        f->*option = value;
        controller->changeFocalOptions();
    };

    const auto otherOutline = juce::String ("m 0 0 l 150 0 150 120 0 150 z");

    std::vector<ValueChange> changes {
        { "a focal's layout", "focals", [=] { setOption (wall(), &FocalSlice::distribution, 1); }, true, true },
        { "a focal's flip", "focals", [=] { setOption (wall(), &FocalSlice::flip, 2); }, true, true },
        { "a focal's mirror", "focals", [=] { setOption (wall(), &FocalSlice::mirror, 1); }, true, true },
        { "a focal's extend", "focals", [=] { setOption (wall(), &FocalSlice::extend, 1); }, true, true },
        { "a focal's cover", "focals", [=] { setOption (wall(), &FocalSlice::cover, 1); }, true, true },
        { "a focal's twin made", "focals", [=] { setOption (wall(), &FocalSlice::twin, 1); }, true, true },
        { "a twin's orientation, both focals", "focals", [=]
          {
              twin()->getTwinFocal()->twinOrientation = 0;
              setOption (twin(), &FocalSlice::twinOrientation, 0);
          }, true, true },
        { "a twin's orientation alone", "focals", [=] { twin()->twinOrientation = 0; }, false, true },
        { "a focal's twin option alone", "focals", [=] { twin()->twin = 0; }, false, true },
        // The new partner has the same twin options, so only the id changes.
        { "a twin's partner alone", "focals", [=]
          {
              twin()->twinOrientation = 0;
              controller->commit();
              *formerPartner = twin()->getTwinFocal();
              twin()->setTwin (focal (2, 1));
          }, false, true,
          [=] { twin()->setTwin (*formerPartner); } },
        { "twins unlinked", "focals", [=]
          {
              auto* partner = twin()->getTwinFocal();
              twin()->twin = partner->twin = 0;
              twin()->setTwin (nullptr);
              partner->setTwin (nullptr);
          }, false, true },
        { "a covered slice excluded", "focals", [=]
          {
              wall()->excludedIds.add (wall()->coveredIds.getFirst());
              controller->changeFocalCoverage ({ wall() }, true);
          }, true, true },
        { "an excluded slice included", "focals", [=]
          {
              auto* f = focal (0, 5);
              f->excludedIds.removeFirstMatchingValue (201);
              controller->changeFocalCoverage ({ f }, true);
          }, true, true },
        { "an excluded slice swapped for another", "focals", [=]
          {
              auto* f = focal (0, 5);
              f->excludedIds = { 202 };
              controller->changeFocalCoverage ({ f }, true);
          }, true, true },
        // Two slices lie on one another, alike in every value the mapping
        // reads; the focal leaves out the first. Saved while the second is
        // hidden, then the other way round (two clicks within the autosave's
        // second): only the covered ids tell the mapping of the second from
        // the first's, which is none.
        { "the covered one of two slices alike swapped", "focals", [=]
          {
              auto ellipse = slice (103)->toValueTree();
              editSlice (104, [&] (juce::ValueTree& t)
              {
                  t.removeChild (t.getChildWithName ("shape"), nullptr);
                  t.appendChild (ellipse.getChildWithName ("shape").createCopy(), nullptr);
                  auto input = t.getChildWithName ("inputPath");
                  input.removeChild (input.getChildWithName ("transform"), nullptr);
                  input.appendChild (ellipse.getChildWithName ("inputPath").getChildWithName ("transform").createCopy(), nullptr);
              });
              wall()->excludedIds = { 103 };
              controller->setHidden ({ 104 }, true);
              ASSERT_TRUE (wall()->coveredIds.contains (103) && ! wall()->coveredIds.contains (104));
              controller->flushPendingSave (false);

              controller->setHidden ({ 104 }, false);
              controller->setHidden ({ 103 }, true);
              ASSERT_TRUE (wall()->coveredIds.contains (104) && ! wall()->coveredIds.contains (103));
          }, true, true },
        { "a focal hidden", "focals", [=] { controller->setHidden ({ wall()->getUid() }, true); }, true, false },
        { "a hidden focal shown", "focals", [=] { controller->setHidden ({ focal (0, 4)->getUid() }, false); }, true, false },
        { "a covered slice hidden", "focals", [=] { controller->setHidden ({ 103 }, true); }, true, false },
        { "a focal renamed", "focals", [=] { wall()->setName ("Renamed"); controller->focalNameChanged (wall()); }, false, true },
        { "a focal's outline", "focals", [=]
          {
              juce::Path outline;
              outline.addRectangle (0.0f, 0.0f, 1920.0f, 900.0f);
              auto placement = wall()->getTransform();
              wall()->setShape (outline);
              wall()->setTransform (placement);
              controller->updateFocalCoverage();
          }, true, true },
        { "a focal removed", "focals", [=] { controller->removeFocals ({ wall() }); }, true, true },
        // Two focals alike but for their ids trade places: only the ids
        // tell the document's order from the model's.
        { "two focals alike but for their ids reordered", "focals", [=]
          {
              juce::Array<FocalSlice*> original { focal (1, 0) };
              controller->duplicateFocals (original, 1, 1);
              auto* copy = focal (1, 1);
              copy->setName (focal (1, 0)->getName());
              controller->focalNameChanged (copy);

              juce::Array<FocalSlice*> moved { copy };
              controller->changeFocalOrder (moved, 1, 0);
          }, true, true },
        { "a Look renamed", "focals", [=] { controller->getLook (0)->setName ("Renamed"); controller->lookNameChanged(); }, true, true },
        { "a Look's content width", "focals", [=] { controller->getLook (4)->setResolution (1000, 720); controller->lookResolutionChanged(); }, true, true },
        { "a Look's content height", "focals", [=] { controller->getLook (4)->setResolution (1280, 500); controller->lookResolutionChanged(); }, true, true },
        { "the content size of a Look with focals", "focals", [=] { controller->getLook (1)->setResolution (640, 360); controller->lookResolutionChanged(); }, true, true },
        { "two Looks alike but for their ids reordered", "focals", [=]
          {
              controller->addLook();
              controller->getLook (5)->setName (controller->getLook (4)->getName());
              controller->lookNameChanged();
              controller->moveLook (5, 4);
          }, true, true },
        { "a Look scaled to a screen", "focals", [=] { controller->getLook (4)->setScaler (100); controller->lookScalerChanged(); }, true, true },
        { "a preset chosen for a Look without focals", "focals", [=]
          {
              controller->getLook (4)->setRoiFile ("roi-source ROI");
              controller->regionOfInterestChanged();
          }, false, true },
        { "the stage width", "focals", [=] { controller->setStageSize (1280, 1080); }, true, false },
        { "the stage height", "focals", [=] { controller->setStageSize (1920, 1200); }, true, false },
        { "a covered slice's outline", "focals", [=]
          {
              editSlice (103, [&] (juce::ValueTree& t) { t.getChildWithName ("shape").setProperty ("path", otherOutline, nullptr); });
          }, true, false },

        { "a scaled Look's slice input outline", "scaled", [=]
          {
              editSlice (104, [&] (juce::ValueTree& t) { t.getChildWithName ("inputPath").setProperty ("path", otherOutline, nullptr); });
          }, true, false },
        { "a scaled Look's slice flip", "scaled", [=] { editSlice (104, [] (juce::ValueTree& t) { t.setProperty ("flip", 1, nullptr); }); }, true, false },
        { "a scaled Look's slice output outline", "scaled", [=]
          {
              editSlice (104, [&] (juce::ValueTree& t) { t.getChildWithName ("outputPath").setProperty ("path", otherOutline, nullptr); });
          }, true, false },
        { "a scaled Look's slice hidden", "scaled", [=] { controller->setHidden ({ 104 }, true); }, true, false },
        { "a Look scaled to another screen", "scaled", [=] { controller->getLook (0)->setScaler (300); controller->lookScalerChanged(); }, true, true },

        { "the preset's composition width", "inputs", [=] { setPresetResolution ("1920, 720"); }, true, false },
        { "the preset's composition height", "inputs", [=] { setPresetResolution ("1280, 1080"); }, true, false },
        { "a focal's input area chosen", "inputs", [=]
          {
              onInput()->setInputSlice (controller->getPresetSlice ("roi-source ROI", "Turned Box"));
              controller->changeFocalOptions();
          }, true, true },
        { "an input slice's name", "inputs", [=] { editInputSlice ([] (juce::ValueTree& t) { t.setProperty ("name", "Renamed", nullptr); }); }, false, true },
        { "an input slice's flip", "inputs", [=] { editInputSlice ([] (juce::ValueTree& t) { t.setProperty ("flip", 1, nullptr); }); }, false, true },
        { "an input slice's outline", "inputs", [=]
          {
              editInputSlice ([&] (juce::ValueTree& t) { t.getChildWithName ("shape").setProperty ("path", otherOutline, nullptr); });
          }, true, true },
        { "an input slice's input outline", "inputs", [=]
          {
              editInputSlice ([&] (juce::ValueTree& t) { t.getChildWithName ("inputPath").setProperty ("path", otherOutline, nullptr); });
          }, false, true },
        { "an input slice's output outline", "inputs", [=]
          {
              editInputSlice ([&] (juce::ValueTree& t) { t.getChildWithName ("outputPath").setProperty ("path", otherOutline, nullptr); });
          }, false, true },
    };

    for (int number = 0; number < 7; ++number)
    {
        const juce::String which (numberNames[number]);

        changes.push_back ({ "a focal's placement, " + which, "focals", [=]
                             {
                                 wall()->setTransform (withOneNumberChanged (wall()->getTransform(), number));
                                 controller->updateFocalCoverage();
                             }, true, true });

        changes.push_back ({ "a covered slice's placement, " + which, "focals", [=]
                             {
                                 slice (103)->setTransform (withOneNumberChanged (slice (103)->getTransform(), number));
                                 controller->updateFocalCoverage();
                             }, true, false });

        // Only the input slice's Arena rotation is read of it: the covered
        // slices are placed by their Arena matrix alone.
        if (number < 6)
            changes.push_back ({ "a covered slice's Arena placement, " + which, "focals", [=]
                                 {
                                     editSlice (103, [=] (juce::ValueTree& t) { changePlacementIn (t.getChildWithName ("inputPath"), number); });
                                 }, true, false });

        changes.push_back ({ "an input slice's placement, " + which, "inputs", [=]
                             {
                                 editInputSlice ([=] (juce::ValueTree& t) { changePlacementIn (t.getChildWithName ("shape"), number); });
                             }, false, true });

        changes.push_back ({ "an input slice's Arena placement, " + which, "inputs", [=]
                             {
                                 editInputSlice ([=] (juce::ValueTree& t) { changePlacementIn (t.getChildWithName ("inputPath"), number); });
                             }, true, true });
    }

    for (auto& c : changes)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (controller->savePreset (setup).wasOk());
        open (c.document);

        // The controller's writer now keeps every Look, the document every Look's text.
        const auto mappingBefore = writtenMappingFile();
        const auto looksBefore = storedLooks();
        ASSERT_EQ (looksBefore, freshLooks());

        c.change();
        const auto mapping = writtenMappingFile();

        EXPECT_TRUE (mapping == *MappingDataWriter().write (snapshot())) << "the mapping file as a fresh build writes it";
        EXPECT_EQ (! (mapping == mappingBefore), c.changesTheMapping);
        EXPECT_EQ (storedLooks(), freshLooks());
        EXPECT_EQ (storedLooks() != looksBefore, c.changesTheLooksText);

        if (c.putBack)
            c.putBack();
    }
}

// A write's block is kept by the save thread (to compare the next one with)
// while the writer takes the Looks that did not change from it: later
// writes leave it as it is. Two Looks of a damaged document may share an
// id: each is written as its own, whatever the order.
TEST_F (MappingDocumentTest, AWrittenBlockStaysAsItIsAndLooksSharingAnIdAreEachTheirOwn)
{
    open ("focals");
    MappingDataWriter writer;

    auto first = writer.write (snapshot());
    const auto firstBytes = *first;
    controller->getLook (0)->setName ("Renamed");
    auto second = writer.write (snapshot());
    EXPECT_TRUE (*first == firstBytes);
    EXPECT_FALSE (*second == firstBytes);
    EXPECT_TRUE (*second == treeBytes (snapshot()));

    auto shared = snapshot();
    ASSERT_GE (shared.looks.size(), (size_t) 2);
    shared.looks[1].uid = shared.looks[0].uid;
    auto reversed = shared;
    std::reverse (reversed.looks.begin(), reversed.looks.end());

    for (auto* now : { &shared, &shared, &reversed, &shared })
        EXPECT_TRUE (*writer.write (*now) == treeBytes (*now));
}

TEST_F (MappingDocumentTest, ScaledLooksFollowTheirScreensSlices)
{
    open ("scaled");
    MappingDataWriter writer;
    writer.write (snapshot());

    auto expectWrite = [&] (const char* what, int looksBuilt)
    {
        auto now = snapshot();
        EXPECT_TRUE (*writer.write (now) == treeBytes (now)) << what;
        EXPECT_EQ (writer.getLooksBuiltByLastWrite(), looksBuilt) << what;
    };

    // Scaled Looks map Arena's input and output outlines: a stage move
    // changes nothing they show.
    auto* rect = slice (101);
    auto placement = rect->getTransform();
    placement.transform = placement.transform.translated (10.0f, 0.0f);
    rect->setTransform (placement);
    expectWrite ("a slice moved on the stage", 0);

    controller->ItemStateController::setHidden (101, true);
    expectWrite ("a slice of the first screen hidden", 1);

    controller->getLook (2)->setScaler (100);
    expectWrite ("a Look scaled to another screen", 1);

    controller->getLook (2)->setScaler (12345);
    expectWrite ("a Look scaled to no screen", 1);
}

// Saves run on their own thread while edits go on: whatever was saving or
// waiting when the program quits, both files end up whole and holding the
// last edit.
TEST_F (MappingDocumentTest, ABurstOfEditsRightBeforeQuittingLeavesTheLastEditInBothFiles)
{
    open ("focals");
    auto document = controller->getDocumentFile();
    auto* look = controller->getLook (0);
    auto* small = slice (203);

    for (int edit = 1; edit <= 12; ++edit)
    {
        look->setName ("Edit " + juce::String (edit));
        controller->lookNameChanged();

        auto placement = small->getTransform();
        placement.transform = placement.transform.translated (5.0f, 0.0f);
        small->setTransform (placement);
        controller->stageItemsMoving();
        controller->finishMoveStageItems();

        // Now and then the autosave fires in the middle of the burst; the
        // last edits still wait for it when the program quits.
        if (edit % 5 == 0)
            controller->timerCallback();
    }

    auto lastPlacement = small->getTransform().transform;
    auto expectedMapping = *MappingDataWriter().write (snapshot());
    controller.reset();

    juce::MemoryBlock mapping;
    ASSERT_TRUE (getDocumentsFolder().getChildFile ("preferences/verts.dat").loadFileAsData (mapping));
    EXPECT_TRUE (mapping == expectedMapping);

    auto text = document.loadFileAsString();
    EXPECT_TRUE (text.endsWith ("</Korvantis>\r\n"));
    EXPECT_TRUE (text.contains ("name=\"Edit 12\""));
    EXPECT_FALSE (text.contains ("name=\"Edit 11\""));

    // The document reads back whole, with the last placement.
    controller = std::make_unique<KorvController> (KorvController::StartupJobs::skip);
    ASSERT_EQ (controller->getDocumentFile(), document);
    EXPECT_EQ (controller->getLook (0)->getName(), "Edit 12");
    auto readBack = slice (203)->getTransform().transform;
    EXPECT_NEAR (readBack.getTranslationX(), lastPlacement.getTranslationX(), 0.01f);
}

// An undo or a redo keeps the model objects of what it did not change. Both
// files must be byte for byte what the same steps wrote when every undo read
// the whole document afresh: undone, what the document was when opened;
// redone, what the same document read afresh writes.
TEST_F (MappingDocumentTest, UndoAndRedoWriteTheBytesOfTheDocumentReadAfresh)
{
    open ("focals");

    struct Files
    {
        juce::String document;
        juce::MemoryBlock mapping;
        bool operator== (const Files& o) const  { return document == o.document && mapping == o.mapping; }
    };

    auto written = [this]
    {
        controller->markChanged();
        controller->flushPendingSave (false);
        Files files { controller->getDocumentFile().loadFileAsString(), {} };
        getDocumentsFolder().getChildFile ("preferences/verts.dat").loadFileAsData (files.mapping);
        return files;
    };

    auto move = [this] (KorvantisSlice& item, float dx, float dy)
    {
        auto placement = item.getTransform();
        placement.transform = placement.transform.translated (dx, dy);
        item.setTransform (placement);
        controller->stageItemsMoving();
        controller->finishMoveStageItems();
    };

    const auto opened = written();
    juce::MemoryBlock stored;
    ASSERT_TRUE (mappingFixture ("focals.dat").loadFileAsData (stored));
    ASSERT_TRUE (opened.mapping == stored);

    // Edits the document holds less exactly than the model: a covered slice
    // and a focal moved by fractions; a Look renamed, and one removed.
    ASSERT_GE (controller->getNumLooks(), 3);
    move (*slice (203), 0.123456f, 2.718282f);
    move (*controller->getLook (0)->getFocals()[0], 3.141593f, -1.414214f);
    controller->getLook (1)->setName ("Renamed");
    controller->lookNameChanged();
    controller->removeLook (controller->getLook (2));

    const auto edited = written();
    ASSERT_FALSE (edited.mapping == opened.mapping);

    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE (controller->undo()) << i;

    EXPECT_FALSE (controller->undo()) << "nothing before the document was opened";

    EXPECT_TRUE (written() == opened) << "every edit undone";

    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE (controller->redo()) << i;

    // Redone, the model is what the document reads as (the edits held more
    // digits than the document does).
    const auto redone = written();
    EXPECT_EQ (redone.document, edited.document) << "every edit redone";

    auto copy = getDocumentsFolder().getChildFile ("edited.korv");
    ASSERT_TRUE (controller->getDocumentFile().copyFileTo (copy));
    controller->openDocument (copy);
    ASSERT_EQ (controller->getDocumentFile(), copy);
    auto afresh = written();
    EXPECT_TRUE (afresh.mapping == redone.mapping);
    EXPECT_EQ (afresh.document, redone.document);
}
