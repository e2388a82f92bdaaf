#include <gtest/gtest.h>

#include "app/DocumentSaver.h"

#include <atomic>

namespace
{
    // A save that takes a while and notes when it ran.
    struct SlowSaves
    {
        DocumentSaver::Job job (int number, bool result = true)
        {
            return [this, number, result]
            {
                if (running++ != 0)
                    overlapped = true;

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

    for (int i = 1; i <= 5; ++i)
        saver.save (i, saves.job (i, i != 3));

    // Asking returns at once; the saves run elsewhere.
    EXPECT_LT (saves.ran().size(), 5);

    saver.waitUntilSaved();
    EXPECT_EQ (saves.ran(), juce::Array<int> ({ 1, 2, 3, 4, 5 }));
    EXPECT_FALSE (saves.overlapped);
    EXPECT_EQ (reported, juce::StringArray ({ "1+", "2+", "3-", "4+", "5+" }));

    // Without waiting, the results arrive through the message loop.
    saver.save (6, saves.job (6));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    EXPECT_EQ (reported.size(), 6);
    EXPECT_EQ (reported[5], "6+");
}

TEST (DocumentSaver, GoingAwayWaitsForEverySaveAndReportsNone)
{
    SlowSaves saves;
    int reports = 0;
    {
        DocumentSaver saver;
        saver.onFinished = [&] (int, bool) { ++reports; };

        for (int i = 1; i <= 4; ++i)
            saver.save (i, saves.job (i));
    }

    EXPECT_EQ (saves.ran(), juce::Array<int> ({ 1, 2, 3, 4 }));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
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
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (saves.ran().size(), 1);
    EXPECT_EQ (reports, 0);
}
