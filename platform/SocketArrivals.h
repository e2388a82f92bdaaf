#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
    // Marks every arrival of data on a socket for one thread, even when
    // another thread reads the data before that thread gets to look.
    //
    // poll() on the socket itself cannot do that: a sleeper woken by an
    // arrival first asks the socket again, and when another thread has read
    // everything meanwhile (on a busy machine, often) it sleeps on as if
    // nothing had come. Here the system marks each arrival as it happens
    // with a signal meant for this thread alone, kept blocked there so that
    // it interrupts nothing, and the thread finds the mark however late it
    // looks: getDescriptor() stays readable until forgetSoFar().
    //
    // Where the socket cannot mark arrivals (another part of the program
    // already has it signal, or the system has no such signals),
    // getDescriptor() is -1.
    class SocketArrivals final
    {
    public:
        // On the thread that is to learn of the arrivals; from then on the
        // signal stays blocked in that thread.
        explicit SocketArrivals (int socket);

        // On the same thread: the socket marks nothing any more.
        ~SocketArrivals();

        // Readable from the first arrival after forgetSoFar() (or after
        // construction) on; poll it.
        int getDescriptor() const noexcept  { return marks; }

        // Forgets the arrivals marked so far.
        void forgetSoFar();

    private:
        const int socket;
        int marks = -1;

        JUCE_DECLARE_NON_COPYABLE (SocketArrivals)
    };
}
