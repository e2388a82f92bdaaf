/*
 * Tests that saves handed to DocumentSaver::save() run on the saver's own thread, one at a time
 * and in the order asked, with each result reaching onFinished on the message thread. SlowSaves
 * builds the jobs: each waits on a shared event, sleeps briefly and records its number, so the
 * tests can check order and overlap. Destroying the saver and calling waitUntilSaved(false) both
 * finish the pending saves but drop their reports. The thread named "Document Saver" is checked to
 * be idle whenever nothing is queued.
 */
#include <gtest/gtest.h>

#include "app/DocumentSaver.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/ThreadActivity.h"

#include <atomic>

namespace
{
    // A save that takes a while and notes when it ran.
    struct SlowSaves
    {
        // The event starts signalled, so jobs run freely unless a test calls holdBack() first.
        SlowSaves()     { released.signal(); }

        // Keeps the saves from running until release(), or for ten seconds
        // when nobody releases them (a save run by the asking thread itself).
        void holdBack() { released.reset(); }
        void release()  { released.signal(); }

        DocumentSaver::Job job (int number, bool result = true)
        {
            return [this, number, result]
            {
                // After a timeout the event is signalled, so later jobs do not each wait another
                // ten seconds.
                if (! released.wait (10000))
                    released.signal();

                // A non-zero old value means another job is still between this point and its
                // decrement, so two jobs are running at once.
                if (running++ != 0)
                    overlapped = true;

                // The sleep widens each job's running window, so overlapping jobs would be caught.
                juce::Thread::sleep (20);
                const juce::ScopedLock sl (lock);
                order.add (number);
                --running;
                return result;
            };
        }

        juce::Array<int> ran() const
        {
            const juce::ScopedLock sl (lock);
            return order;
        }

        // Manual-reset (true), so one signal lets every waiting and later job through until
        // reset() is called.
        juce::WaitableEvent released { true };
        juce::CriticalSection lock;
        juce::Array<int> order;
        std::atomic<int> running { 0 };
        std::atomic<bool> overlapped { false };
    };
}

TEST (DocumentSaver, SavesOneAtATimeInTheOrderAskedAndReportsEachOnTheMessageThread)
{
    SlowSaves saves;
    DocumentSaver saver;
    juce::StringArray reported;
    saver.onFinished = [&] (int number, bool written)
    {
        EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
        reported.add (juce::String (number) + (written ? "+" : "-"));
    };

    // Holding the jobs back keeps any save from finishing before the emptiness check below.
    saves.holdBack();

    // Save 3 returns false, so its report must read "3-" and the others "+".
    for (int i = 1; i <= 5; ++i)
        saver.save (i, saves.job (i, i != 3));

    // Asking returns at once; the saves run elsewhere.
    EXPECT_TRUE (saves.ran().isEmpty());
    saves.release();

    // All five reports are already present once this returns, so this call delivers them itself.
    saver.waitUntilSaved();
    EXPECT_EQ (saves.ran(), juce::Array<int> ({ 1, 2, 3, 4, 5 }));
    EXPECT_FALSE (saves.overlapped);
    EXPECT_EQ (reported, juce::StringArray ({ "1+", "2+", "3-", "4+", "5+" }));

    // Without waiting, the results arrive through the message loop.
    saver.save (6, saves.job (6));
    ASSERT_TRUE (MessageLoop::pumpUntil ([&] { return reported.size() == 6; }));
    EXPECT_EQ (reported[5], "6+");
}

TEST (DocumentSaver, GoingAwayWaitsForEverySaveAndReportsNone)
{
    SlowSaves saves;
    int reports = 0;
    {
        DocumentSaver saver;
        saver.onFinished = [&] (int, bool) { ++reports; };

        // No wait is made before the saver leaves scope, so its destruction must run all four
        // saves.
        for (int i = 1; i <= 4; ++i)
            saver.save (i, saves.job (i));
    }

    EXPECT_EQ (saves.ran(), juce::Array<int> ({ 1, 2, 3, 4 }));
    // Any report posted before or during destruction would be dispatched here, so a count of zero
    // means all were dropped.
    ASSERT_TRUE (MessageLoop::handleMessagesPostedSoFar());
    EXPECT_EQ (reports, 0);
}

TEST (DocumentSaver, WaitingWithoutDeliveryDropsTheResults)
{
    SlowSaves saves;
    DocumentSaver saver;
    int reports = 0;
    saver.onFinished = [&] (int, bool) { ++reports; };

    saver.save (1, saves.job (1));
    saver.waitUntilSaved (false);
    ASSERT_TRUE (MessageLoop::handleMessagesPostedSoFar());
    EXPECT_EQ (saves.ran().size(), 1);
    EXPECT_EQ (reports, 0);
}

TEST (DocumentSaver, ItsThreadSleepsWhileThereIsNothingToSave)
{
    SlowSaves saves;
    DocumentSaver saver;
    const juce::String saverThread ("Document Saver");
    // Pumps until ThreadActivity gives a non-negative count for the named thread before its rest
    // is measured.
    ASSERT_TRUE (MessageLoop::pumpUntil ([&] { return ThreadActivity::contextSwitchesOf (saverThread) >= 0; }));

    // Before the first save and after the last one alike.
    for (int number : { 1, 2 })
    {
        EXPECT_TRUE (ThreadActivity::pumpUntilAtRest (saverThread, 100));
        EXPECT_TRUE (ThreadActivity::restThroughout (saverThread, 500));

        saver.save (number, saves.job (number));
        // Each save is waited on before the next pass, so the second pass measures the thread
        // after save 1 has finished.
        saver.waitUntilSaved (false);
    }

    EXPECT_EQ (saves.ran(), juce::Array<int> ({ 1, 2 }));
}
