#pragma once

#include <juce_events/juce_events.h>

// Posts calls from a worker thread to the message thread on behalf of the
// object that owns this poster. Calls still queued when the poster goes are
// dropped unrun, so a posted result never reaches a destroyed owner.
// Made and destroyed on the message thread.
class MessageThreadPoster
{
public:
    MessageThreadPoster();
    ~MessageThreadPoster();

    // Any thread.
    void post (std::function<void()> call) const;

private:
    // Read and cleared on the message thread only; the worker merely copies it.
    std::shared_ptr<bool> alive;

    JUCE_DECLARE_NON_COPYABLE (MessageThreadPoster)
};
