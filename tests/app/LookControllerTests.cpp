/*
 * Drives LookController through a fixture that uses a real ItemStateController for fold state and
 * an InputSliceController reading preset files from a temporary folder. Every currentLookCallback
 * and looksChangedCallback is recorded in a log, so each test can check which notifications fired
 * and in what order. The tests cover the sixteen-Look cap, naming of new Looks, removing, moving
 * and wrap-around stepping. They also cover duplicating Looks and focals under preset rules,
 * reordering focals across Looks with twins, storing and restoring the Look tree, and alt-drag
 * duplication of canvas items. Helpers address focals by name, so expected orders read as plain
 * strings.
 */
#include "app/LookController.h"
#include "app/InputSliceController.h"
#include "app/ItemStateController.h"

#include "SliceTestHelpers.h"

using namespace sliceTests;

namespace
{
    // Counts the calls that reach the virtual slot, as the central controller's override would.
    struct CountingLookController : LookController
    {
        // Counts first and then forwards to the base, so the behaviour under test is unchanged.
        // The empty-tree restore test relies on restoreLooks reaching this override.
        void addLook() override
        {
            ++addLookCalls;
            LookController::addLook();
        }

        int addLookCalls = 0;
    };

    // Serialised input slice whose uid is id. A focal on it fits a preset Look only if that preset
    // file lists the same uid, for example 7 with the "Show ROI" preset written as { 7, 8 }.
    juce::ValueTree inputSliceTree (juce::int64 id)
    {
        ArenaSliceRecord record;
        record.name = "In " + juce::String (id);
        record.uniqueId = id;
        record.inputRect.addRectangle (0.0f, 0.0f, 200.0f, 100.0f);
        return ArenaSlice (record).toValueTree();
    }

    class LookControllerTest : public ::testing::Test
    {
    protected:
        LookControllerTest()
        {
            controller.setLookPartners (&states, &presets);
            // "current(stepped)" marks a change made by nextLook or previousLook, and plain
            // "current" marks any other change of the current Look.
            controller.currentLookCallback = [this] (bool stepped) { log.add (stepped ? "current(stepped)" : "current"); };
            controller.looksChangedCallback = [this] { log.add ("looks"); };
        }

        // Removes whatever preset files writePreset put in this fixture's folder.
        ~LookControllerTest() override  { folder.deleteRecursively(); }

        // Replaces the Looks with empty ones of these names, the first current.
        void useLooks (const juce::StringArray& names)
        {
            juce::ValueTree tree ("looks");

            for (auto& name : names)
            {
                Look look;
                look.setName (name);
                tree.appendChild (look.toValueTree(), nullptr);
            }

            // Clearing the log afterwards keeps notifications from the setup out of each test's
            // checks.
            controller.restoreLooks (tree);
            log.clear();
        }

        // Adds focals named after their Look's name letter and number ("A1", "A2", ...).
        juce::Array<FocalSlice*> addFocals (int lookIndex, int count, const juce::String& prefix)
        {
            juce::Array<FocalSlice*> added;
            auto* look = controller.getLook (lookIndex);

            for (int i = 0; i < count; ++i)
            {
                // The name uses the Look's focal count after adding. Looks that already hold
                // focals continue the numbering, and a prefix with a trailing space gives names
                // like "Focal 1".
                auto* focal = look->addFocal (FocalSlice::fromLookSize (1920, 1080, { 0, 0, 100, 100 }, 0.0f));
                focal->setName (prefix + juce::String (look->getFocals().size()));
                added.add (focal);
            }

            return added;
        }

        // Searches Looks and their focals in order and returns the first match, or nullptr when
        // none has the name. Lookups are only unambiguous because the tests keep names unique
        // across Looks.
        FocalSlice* focalNamed (const juce::String& name) const
        {
            for (auto* look : controller.getLooks())
                for (auto* focal : look->getFocals())
                    if (focal->getName() == name)
                        return focal;

            return nullptr;
        }

        // A missing name adds nullptr, so positions in the result still line up with the names
        // asked for.
        juce::Array<FocalSlice*> focalsNamed (const juce::StringArray& names) const
        {
            juce::Array<FocalSlice*> result;

            for (auto& name : names)
                result.add (focalNamed (name));

            return result;
        }

        // Names are joined by single spaces, so copies read as "A1 Copy A3 Copy" and the expected
        // orders stay readable.
        juce::String order (int lookIndex) const
        {
            juce::StringArray names;

            for (auto* focal : controller.getLook (lookIndex)->getFocals())
                names.add (focal->getName());

            return names.joinIntoString (" ");
        }

        juce::String lookNames() const
        {
            juce::StringArray names;

            for (auto* look : controller.getLooks())
                names.add (look->getName());

            return names.joinIntoString (",");
        }

        // Writes name.xml listing slices with the given uids and reloads presets, so the
        // controller sees it at once. A Look refers to the file by the same name through
        // setRoiFile.
        void writePreset (const juce::String& name, std::initializer_list<int> sliceIds)
        {
            juce::String xml ("<input resolution=\"1920, 1080\">");

            for (auto id : sliceIds)
                xml << "<slice name=\"S" << id << "\" uid=\"" << id << "\"/>";

            folder.getChildFile (name + ".xml").replaceWithText (xml + "</input>");
            presets.reloadPresets();
        }

        // A fresh nonexistent temp folder per fixture keeps presets from leaking between tests. It
        // is declared before presets, which is constructed from it.
        juce::File folder { juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("looks-test", "") };
        ItemStateController states;
        InputSliceController presets { folder };
        // Declared after states and presets, so it is destroyed before the partners it points to.
        CountingLookController controller;
        juce::StringArray log;
    };
}

TEST_F (LookControllerTest, StartsWithSixteenPlaceholdersAndNoCurrentLook)
{
    // A controller without partners or callbacks starts with sixteen placeholders named "Look 1"
    // to "Look 16" and no current Look.
    CountingLookController fresh;
    ASSERT_EQ (fresh.getNumLooks(), 16);
    EXPECT_EQ (fresh.getLook (0)->getName(), "Look 1");
    EXPECT_EQ (fresh.getLook (15)->getName(), "Look 16");
    EXPECT_EQ (fresh.getCurrentLook(), nullptr);
    EXPECT_FALSE ((bool) fresh.currentLookCallback);
    EXPECT_FALSE ((bool) fresh.looksChangedCallback);

    // With no callbacks set, nothing is ever called empty.
    fresh.nextLook();
    fresh.moveLook (0, 3);
    fresh.removeLook (fresh.getLook (2));
    fresh.addLook();
    // By now removeLook has taken the count to 15 and addLook back to 16, so this duplicate hits
    // the cap and is refused.
    fresh.duplicateLook (fresh.getLook (0), 0);
    juce::Array<FocalSlice*> none;
    fresh.changeFocalOrder (none, 0, 0);
    fresh.duplicateFocals (none, 0, 0);
    EXPECT_EQ (fresh.getNumLooks(), 16);
}

TEST_F (LookControllerTest, NewLooksTakeTheNextFreeNumberedName)
{
    struct Case { juce::StringArray existing; const char* expected; };

    // Numbering starts at the count plus one and steps up past names in use. With { Look 1, Look 3
    // }, "Look 3" is taken and "Look 4" is given. A lone "Look 3" yields "Look 2", and a name that
    // is not numbered still counts toward the start.
    for (auto& c : { Case { { "Look 1", "Look 2" }, "Look 3" },
                     Case { { "Look 1", "Look 3" }, "Look 4" },
                     Case { { "Look 3" },           "Look 2" },
                     Case { { "Show", "Look 3", "Look 4" }, "Look 5" } })
    {
        useLooks (c.existing);
        controller.addLook();

        // The new Look is appended, so it sits at index existing.size(), and it becomes current.
        EXPECT_EQ (controller.getCurrentLook(), controller.getLook (c.existing.size()));
        EXPECT_EQ (controller.getCurrentLook()->getName(), c.expected) << c.existing.joinIntoString (",");
    }
}

TEST_F (LookControllerTest, AddLookFoldsTheOthersAndFollowsTheLastResolution)
{
    useLooks ({ "Look 1", "Look 2" });
    controller.getLook (1)->setResolution (3840, 2160);
    // The new Look copies the size of the last Look, every earlier Look is folded, and
    // currentLookCallback fires before looksChangedCallback.
    controller.addLook();

    EXPECT_EQ (log.joinIntoString (" "), "current looks");
    auto* added = controller.getLook (2);
    EXPECT_EQ (added->getWidth(), 3840);
    EXPECT_EQ (added->getHeight(), 2160);
    EXPECT_TRUE (states.isFolded (controller.getLook (0)->getUid()));
    EXPECT_TRUE (states.isFolded (controller.getLook (1)->getUid()));
    EXPECT_FALSE (states.isFolded (added->getUid()));

    // Without any Look the default size is taken.
    controller.restoreLooks (juce::ValueTree ("looks"));
    // A tree without Looks leaves exactly one Look. With no previous Look to copy, it gets 1920 x
    // 1080.
    EXPECT_EQ (controller.getNumLooks(), 1);
    EXPECT_EQ (controller.getLook (0)->getWidth(), 1920);
    EXPECT_EQ (controller.getLook (0)->getHeight(), 1080);
}

TEST_F (LookControllerTest, NothingIsAddedOrDuplicatedAtSixteenLooks)
{
    juce::StringArray names;
    for (int i = 1; i <= 16; ++i)
        names.add ("Look " + juce::String (i));

    useLooks (names);
    auto* current = controller.getCurrentLook();

    controller.addLook();
    controller.duplicateLook (controller.getLook (3), 4);

    EXPECT_EQ (controller.getNumLooks(), 16);
    EXPECT_EQ (controller.getCurrentLook(), current);
    // Both requests are refused without a notification, and the current Look is kept.
    EXPECT_TRUE (log.isEmpty());
}

TEST_F (LookControllerTest, RemovingALookMakesThePreviousOneCurrent)
{
    struct Case { int current, removed; const char* remaining; const char* expectedCurrent; };

    // Removing the current Look makes its predecessor current, or the new first Look when index 0
    // goes. Removing another Look keeps the current one: in the third case Look 4 stays current.
    for (auto& c : { Case { 2, 2, "Look 1,Look 2,Look 4,Look 5", "Look 2" },
                     Case { 0, 0, "Look 2,Look 3,Look 4,Look 5", "Look 2" },
                     Case { 3, 1, "Look 1,Look 3,Look 4,Look 5", "Look 4" } })
    {
        useLooks ({ "Look 1", "Look 2", "Look 3", "Look 4", "Look 5" });
        controller.setCurrentLook (controller.getLook (c.current)->getUid());
        log.clear();

        controller.removeLook (controller.getLook (c.removed));

        EXPECT_EQ (lookNames(), c.remaining);
        EXPECT_EQ (controller.getCurrentLook()->getName(), c.expectedCurrent);
        // Only looksChangedCallback fires, even when the current Look changes as a result.
        EXPECT_EQ (log.joinIntoString (" "), "looks");
    }

    // A Look the controller does not hold is left alone.
    Look stranger;
    controller.removeLook (&stranger);
    // Four Looks remain from the last case, so removing a Look from outside changed nothing.
    EXPECT_EQ (controller.getNumLooks(), 4);
}

TEST_F (LookControllerTest, TheOnlyLookIsEmptiedNotRemoved)
{
    useLooks ({ "Only" });
    addFocals (0, 2, "F");
    auto* only = controller.getLook (0);

    // The sole Look is kept as the same object with its focals cleared and stays current, so the
    // controller never holds no Look.
    controller.removeLook (only);

    ASSERT_EQ (controller.getNumLooks(), 1);
    EXPECT_EQ (controller.getLook (0), only);
    EXPECT_TRUE (only->getFocals().isEmpty());
    EXPECT_EQ (controller.getCurrentLook(), only);
}

TEST_F (LookControllerTest, MoveLookTreatsTargetsOutsideTheListAsTheEnd)
{
    struct Case { int from, to; const char* expected; };

    // A target outside the list, such as 99 or -1, means the end. A source outside the list, or a
    // move onto itself, leaves the order alone, yet looksChangedCallback fires in every case.
    for (auto& c : { Case { 0, 99, "Look 2,Look 3,Look 1" },
                     Case { 0, -1, "Look 2,Look 3,Look 1" },
                     Case { 2, 0,  "Look 3,Look 1,Look 2" },
                     Case { 1, 1,  "Look 1,Look 2,Look 3" },
                     Case { 5, 0,  "Look 1,Look 2,Look 3" },
                     Case { -1, 0, "Look 1,Look 2,Look 3" } })
    {
        useLooks ({ "Look 1", "Look 2", "Look 3" });
        controller.moveLook (c.from, c.to);

        EXPECT_EQ (lookNames(), c.expected) << c.from << " -> " << c.to;
        EXPECT_EQ (log.joinIntoString (" "), "looks");
    }
}

TEST_F (LookControllerTest, SteppingWrapsAroundAndSaysSo)
{
    useLooks ({ "Look 1", "Look 2", "Look 3" });

    // From Look 1, previous wraps to Look 3, then two nexts give Look 1 and Look 2. Each step
    // reports stepped as true.
    controller.previousLook();
    EXPECT_EQ (controller.getCurrentLook()->getName(), "Look 3");
    controller.nextLook();
    EXPECT_EQ (controller.getCurrentLook()->getName(), "Look 1");
    controller.nextLook();
    EXPECT_EQ (controller.getCurrentLook()->getName(), "Look 2");
    EXPECT_EQ (log.joinIntoString (" "), "current(stepped) current(stepped) current(stepped)");

    // Without a current Look: next gives the first, previous the last.
    controller.setCurrentLook (12345);
    EXPECT_EQ (controller.getCurrentLook(), nullptr);
    controller.nextLook();
    EXPECT_EQ (controller.getCurrentLook()->getName(), "Look 1");
    controller.setCurrentLook (12345);
    controller.previousLook();
    EXPECT_EQ (controller.getCurrentLook()->getName(), "Look 3");
}

TEST_F (LookControllerTest, DuplicateLookCopiesFocalsThatBelongUnderAFreshName)
{
    useLooks ({ "Look 1", "Look 2" });
    addFocals (0, 2, "Focal ");
    auto* original = controller.getLook (0);
    states.setFolded (original->getUid(), true);

    // The copy goes in at index 1, is named by the next-free rule ("Look 3" with two Looks), is
    // made current and gets a new uid. Its focals get " Copy" appended and, like the folded
    // original, come out folded. looksChangedCallback fires before currentLookCallback here, the
    // reverse of addLook.
    controller.duplicateLook (original, 1);

    EXPECT_EQ (lookNames(), "Look 1,Look 3,Look 2");
    auto* copy = controller.getLook (1);
    EXPECT_EQ (controller.getCurrentLook(), copy);
    EXPECT_NE (copy->getUid(), original->getUid());
    EXPECT_EQ (order (1), "Focal 1 Copy Focal 2 Copy");
    EXPECT_EQ (order (0), "Focal 1 Focal 2");
    EXPECT_TRUE (states.isFolded (copy->getUid()));

    for (auto* focal : copy->getFocals())
        EXPECT_TRUE (states.isFolded (focal->getUid()));

    EXPECT_EQ (log.joinIntoString (" "), "looks current");

    // An unfolded Look's copy is unfolded; an index past the end appends.
    states.setFolded (original->getUid(), false);
    controller.duplicateLook (original, 40);
    // Index 40 is past the end, so the copy is appended, and with three Looks the next free name
    // is "Look 4".
    EXPECT_EQ (lookNames(), "Look 1,Look 3,Look 2,Look 4");
    EXPECT_FALSE (states.isFolded (controller.getLook (3)->getUid()));
}

TEST_F (LookControllerTest, DuplicateLookOfAPresetLookKeepsOnlyFocalsOfThatPreset)
{
    writePreset ("Show ROI", { 7, 8 });
    useLooks ({ "Look 1" });
    auto* original = controller.getLook (0);
    // The preset is bound before focals are added, because binding a Look to a preset deletes its
    // focals.
    original->setRoiFile ("Show ROI");
    addFocals (0, 2, "F");
    original->getFocals()[0]->setInputSlice (inputSliceTree (7));
    original->getFocals()[1]->setInputSlice (inputSliceTree (99));   // not in the preset

    // Only focals on a slice the preset lists are copied: F1 on slice 7 is kept, and F2 on slice
    // 99 is left out. The copy keeps the roifile.
    controller.duplicateLook (original, 1);

    auto* copy = controller.getLook (1);
    EXPECT_EQ (copy->getRoiFile(), "Show ROI");
    EXPECT_EQ (order (1), "F1 Copy");
    EXPECT_EQ (copy->getFocals()[0]->getInputSlice(), original->getFocals()[0]->getInputSlice());
}

TEST_F (LookControllerTest, FocalsFitLooksByTheirInputSlice)
{
    writePreset ("Show ROI", { 7, 8 });
    Look plain, show, other;
    show.setRoiFile ("Show ROI");
    other.setRoiFile ("Other ROI");

    FocalSlice free, onSeven, onNine;
    onSeven.setInputSlice (inputSliceTree (7));
    onNine.setInputSlice (inputSliceTree (9));

    // A focal without an input slice fits any Look. A focal with an input slice fits only a Look
    // whose preset file lists that slice's uid, so slice 7 fails on a plain Look and on "Other
    // ROI" (no file written), and slice 9 fails on "Show ROI".
    EXPECT_TRUE (controller.focalFitsLook (free, plain));
    EXPECT_TRUE (controller.focalFitsLook (free, show));
    EXPECT_FALSE (controller.focalFitsLook (onSeven, plain));
    EXPECT_TRUE (controller.focalFitsLook (onSeven, show));
    EXPECT_FALSE (controller.focalFitsLook (onSeven, other));
    EXPECT_FALSE (controller.focalFitsLook (onNine, show));
}

TEST_F (LookControllerTest, DuplicateFocalsInsertsCopiesInListOrderAndKeepsOnlyThoseCopied)
{
    struct Case { int insertIndex; const char* expected; };

    // Copies of A1 and A3 go in at the insert index in list order, and an index past the end
    // appends. A2 is on an input slice and the target Look has no preset, so it is not copied and
    // is removed from the list.
    for (auto& c : { Case { 1, "B1 A1 Copy A3 Copy B2" },
                     Case { 0, "A1 Copy A3 Copy B1 B2" },
                     Case { 9, "B1 B2 A1 Copy A3 Copy" } })
    {
        useLooks ({ "Look 1", "Look 2" });
        addFocals (0, 3, "A");
        addFocals (1, 2, "B");
        focalNamed ("A2")->setInputSlice (inputSliceTree (5));   // the target has no preset
        log.clear();

        auto list = focalsNamed ({ "A1", "A2", "A3" });
        controller.duplicateFocals (list, 1, c.insertIndex);

        EXPECT_EQ (order (1), c.expected) << c.insertIndex;
        EXPECT_EQ (list, focalsNamed ({ "A1", "A3" }));
        // The source Look is left as it was, and the copies come out folded.
        EXPECT_EQ (order (0), "A1 A2 A3");
        EXPECT_TRUE (states.isFolded (focalNamed ("A1 Copy")->getUid()));
        EXPECT_EQ (log.joinIntoString (" "), "looks");
    }
}

TEST_F (LookControllerTest, DuplicateFocalsIntoAPresetLookNeedsAnInputSliceOfIt)
{
    writePreset ("Show ROI", { 7 });
    useLooks ({ "Look 1", "Look 2" });
    controller.getLook (1)->setRoiFile ("Show ROI");
    addFocals (0, 3, "A");
    focalNamed ("A2")->setInputSlice (inputSliceTree (7));
    focalNamed ("A3")->setInputSlice (inputSliceTree (8));

    auto list = focalsNamed ({ "A1", "A2", "A3" });
    // Into a preset Look a focal needs an input slice that the preset lists. A1 has none and A3 is
    // on slice 8, so only A2 on slice 7 is copied, and the list shrinks to match.
    controller.duplicateFocals (list, 1, 0);

    EXPECT_EQ (order (1), "A2 Copy");
    EXPECT_EQ (list, focalsNamed ({ "A2" }));
}

TEST_F (LookControllerTest, ChangeFocalOrderWithinALook)
{
    struct Case { juce::StringArray moved; int index; const char* expected; };

    // The index counts slots in the order before the move. Dropping F2 at 4 lands it just before
    // F5, and dropping F3 at 2 or 3, in front of or right behind itself, changes nothing. Unlike
    // moveLook, a negative index means the front and a large one the end. Several moved focals
    // keep their list order.
    for (auto& c : { Case { { "F2" }, 4,          "F1 F3 F4 F2 F5" },
                     Case { { "F4" }, 1,          "F1 F4 F2 F3 F5" },
                     Case { { "F2", "F3" }, 5,    "F1 F4 F5 F2 F3" },
                     Case { { "F1", "F5" }, 2,    "F2 F1 F5 F3 F4" },
                     Case { { "F3" }, 99,         "F1 F2 F4 F5 F3" },
                     Case { { "F3" }, -4,         "F3 F1 F2 F4 F5" },
                     Case { { "F3" }, 2,          "F1 F2 F3 F4 F5" },
                     Case { { "F3" }, 3,          "F1 F2 F3 F4 F5" } })
    {
        useLooks ({ "Look 1" });
        addFocals (0, 5, "F");

        auto list = focalsNamed (c.moved);
        controller.changeFocalOrder (list, 0, c.index);

        EXPECT_EQ (order (0), c.expected) << c.moved.joinIntoString (",") << " to " << c.index;
        EXPECT_EQ (list, focalsNamed (c.moved));
        // looksChangedCallback fires even when the order ends up unchanged.
        EXPECT_EQ (log.joinIntoString (" "), "looks");
    }
}

TEST_F (LookControllerTest, ChangeFocalOrderBringsATwinAlongRightAfterItsPartner)
{
    useLooks ({ "Look 1", "Look 2" });
    addFocals (0, 3, "A");
    addFocals (1, 2, "B");
    auto* a1 = focalNamed ("A1");
    auto* a3 = focalNamed ("A3");
    a1->setTwin (a3);
    a3->setTwin (a1);

    auto list = focalsNamed ({ "A1" });
    // A1 moves to index 1 of Look 2 and its twin A3 follows right behind it, leaving only A2 in
    // Look 1. The list still names A1 alone.
    controller.changeFocalOrder (list, 1, 1);

    EXPECT_EQ (order (1), "B1 A1 A3 B2");
    EXPECT_EQ (order (0), "A2");
    EXPECT_EQ (list, focalsNamed ({ "A1" }));
}

TEST_F (LookControllerTest, ATwinLeavingTheTargetAheadOfTheDropPointShiftsIt)
{
    useLooks ({ "Look 1", "Look 2" });
    addFocals (0, 1, "A");
    addFocals (1, 4, "B");
    auto* a1 = focalNamed ("A1");
    auto* b2 = focalNamed ("B2");
    a1->setTwin (b2);
    b2->setTwin (a1);

    // Dropped in front of B4: B2 leaves from ahead of that point.
    auto list = focalsNamed ({ "A1" });
    // B2 leaves index 1, ahead of drop point 3, so the point shifts to 2. A1 goes in there with
    // its twin B2 right after it, giving B1 B3 A1 B2 B4.
    controller.changeFocalOrder (list, 1, 3);

    EXPECT_EQ (order (1), "B1 B3 A1 B2 B4");
    EXPECT_EQ (order (0), "");
}

TEST_F (LookControllerTest, FocalsThatDoNotBelongStayPutAndLeaveTheList)
{
    writePreset ("Show ROI", { 7 });
    useLooks ({ "Plain", "Show" });
    controller.getLook (1)->setRoiFile ("Show ROI");
    addFocals (0, 2, "P");
    addFocals (1, 1, "S");
    focalNamed ("P2")->setInputSlice (inputSliceTree (7));
    focalNamed ("S1")->setInputSlice (inputSliceTree (7));

    // An input-slice focal onto the plain Look, a plain focal onto the preset Look.
    auto toPlain = focalsNamed ({ "S1" });
    controller.changeFocalOrder (toPlain, 0, 0);
    auto toShow = focalsNamed ({ "P1" });
    controller.changeFocalOrder (toShow, 1, 0);

    // Neither move happens: the plain Look refuses S1 on slice 7, and the preset Look refuses P1
    // without an input slice. Both are taken off their lists, so the caller can see that nothing
    // moved.
    EXPECT_TRUE (toPlain.isEmpty());
    EXPECT_TRUE (toShow.isEmpty());
    EXPECT_EQ (order (0), "P1 P2");
    EXPECT_EQ (order (1), "S1");

    // A focal on one of the preset's slices moves in.
    auto fits = focalsNamed ({ "P2" });
    controller.changeFocalOrder (fits, 1, 0);
    EXPECT_EQ (order (1), "P2 S1");
    EXPECT_EQ (order (0), "P1");
    // P2 is on slice 7, which the preset lists, so it moves to the front of Look 2 and stays in
    // the list.
    EXPECT_EQ (fits.size(), 1);

    // A focal no Look holds is never taken over.
    FocalSlice stray;
    juce::Array<FocalSlice*> strays { &stray, nullptr };
    controller.changeFocalOrder (strays, 0, 0);
    // A focal that no Look owns and a nullptr entry are both dropped from the list, and no Look
    // changes.
    EXPECT_TRUE (strays.isEmpty());
    EXPECT_EQ (order (0), "P1");
}

TEST_F (LookControllerTest, StoreAndRestoreKeepTheLooksAndTheCurrentOne)
{
    useLooks ({ "Look 1", "Look 2", "Look 3" });
    addFocals (1, 2, "F");
    // No preset file named "Show ROI" exists in this test, and the name still survives the round
    // trip unchanged.
    controller.getLook (2)->setRoiFile ("Show ROI");
    controller.setCurrentLook (controller.getLook (1)->getUid());
    auto stored = controller.storeLooks();
    log.clear();

    EXPECT_EQ (stored.getType().toString(), "looks");
    ASSERT_EQ (stored.getNumChildren(), 3);
    EXPECT_EQ (stored.getChild (1)["name"].toString(), "Look 2");

    controller.getLook (0)->setName ("Changed");
    // Restoring from XML text means every property comes back as a string, so this also checks
    // that values are read back by type.
    controller.restoreLooks (juce::ValueTree::fromXml (stored.toXmlString()));

    EXPECT_EQ (lookNames(), "Look 1,Look 2,Look 3");
    EXPECT_EQ (controller.getCurrentLook(), controller.getLook (1));
    EXPECT_EQ (order (1), "F1 F2");
    EXPECT_EQ (controller.getLook (2)->getRoiFile(), "Show ROI");
    EXPECT_TRUE (controller.storeLooks().isEquivalentTo (stored));
    // Restoring a tree that holds Looks fires no callback and does not go through addLook.
    EXPECT_TRUE (log.isEmpty());
    EXPECT_EQ (controller.addLookCalls, 0);

    // A current Look the tree does not hold gives way to the first one.
    controller.setCurrentLook (controller.getLook (2)->getUid());
    // Child 2 held the Look that was current.
    stored.removeChild (2, nullptr);
    controller.restoreLooks (stored);
    EXPECT_EQ (controller.getCurrentLook(), controller.getLook (0));
}

TEST_F (LookControllerTest, AnEmptyLooksTreeGetsOneLookThroughTheVirtualAdd)
{
    useLooks ({ "Look 1", "Look 2" });

    juce::ValueTree foreign ("looks");
    foreign.appendChild (juce::ValueTree ("screen"), nullptr);
    // Children that are not Looks count as no Looks. The old Looks are dropped and one Look is
    // added through the overridable addLook, which names it "Look 1" and makes it current.
    controller.restoreLooks (foreign);

    EXPECT_EQ (controller.addLookCalls, 1);
    ASSERT_EQ (controller.getNumLooks(), 1);
    EXPECT_EQ (controller.getCurrentLook(), controller.getLook (0));
    EXPECT_EQ (controller.getLook (0)->getName(), "Look 1");
}

TEST_F (LookControllerTest, AltDragLeavesACopyBehindAndMovesTheFocal)
{
    useLooks ({ "Look 1", "Look 2" });
    addFocals (0, 2, "A");
    addFocals (1, 1, "B");
    auto* a2 = focalNamed ("A2");
    auto before = a2->toValueTree();

    TransformableComponent item, hidden;
    // The component ID holds the focal's uid, which is how the item is tied to A2. The item is
    // moved 300 right and 40 down, and hidden names B1 but is never made visible.
    item.setComponentID (juce::String (a2->getUid()));
    item.setOutline (a2->getShape(), a2->getTransform());
    item.translateInParent ({ 300.0f, 40.0f });
    item.setVisible (true);
    hidden.setComponentID (juce::String (focalNamed ("B1")->getUid()));

    juce::Array<Look*> touched;
    juce::Array<juce::int64> newIds;
    controller.duplicateFocalItems ({ &item, &hidden, nullptr }, touched, newIds);

    // The copy goes right after A2, and hidden and nullptr produce nothing. Only Look 1 is
    // reported as touched, and the single new id is the folded copy's uid.
    EXPECT_EQ (order (0), "A1 A2 A2 Copy");
    EXPECT_EQ (order (1), "B1");
    EXPECT_EQ (touched, (juce::Array<Look*> { controller.getLook (0) }));
    ASSERT_EQ (newIds.size(), 1);
    EXPECT_EQ (newIds[0], focalNamed ("A2 Copy")->getUid());
    EXPECT_TRUE (states.isFolded (newIds[0]));

    // The copy stays where the focal was; the focal took the item's placement.
    auto* copy = focalNamed ("A2 Copy");
    // before.getChild (0).getChild (0) is the transform under the shape node of A2's tree, that
    // is, A2's placement before the drag.
    expectTransformNear (copy->getTransform().transform, Transform::fromValueTree (before.getChild (0).getChild (0)).transform);
    expectTransformNear (a2->getTransform().transform, item.getTransform());
    // The two placements differ in x by exactly the 300 the item was moved.
    EXPECT_EQ (a2->getTransform().transform.getTranslationX() - copy->getTransform().transform.getTranslationX(), 300.0f);
}
