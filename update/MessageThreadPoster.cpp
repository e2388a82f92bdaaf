/*
 * Forwards calls to the message thread; each queued call shares the poster's flag and does nothing
 * once the destructor has cleared it.
 */
#include "update/MessageThreadPoster.h"

MessageThreadPoster::MessageThreadPoster()
    : alive (std::make_shared<bool> (true))
{
}

MessageThreadPoster::~MessageThreadPoster()
{
    *alive = false;
}

void MessageThreadPoster::post (std::function<void()> call) const
{
    juce::MessageManager::callAsync ([stillAlive = alive, call = std::move (call)]
    {
        if (*stillAlive)
            call();
    });
}
