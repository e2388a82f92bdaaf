#include "support/LocaleCallCounter.h"

#include <atomic>
#include <clocale>
#include <dlfcn.h>
#include <pthread.h>

namespace
{
    std::atomic<bool> counting { false };
    std::atomic<pthread_t> countingThread {};
    std::atomic<int> otherThreadCalls { 0 };

    using SetLocale = char* (*) (int, const char*);

    SetLocale realSetLocale()
    {
        static const auto real = reinterpret_cast<SetLocale> (::dlsym (RTLD_NEXT, "setlocale"));
        return real;
    }
}

// Every caller in this process, the framework's code included, comes here
// first; the C library (or a sanitizer's wrapper of it) does the work.
extern "C" char* setlocale (int category, const char* locale) noexcept
{
    if (counting && ! ::pthread_equal (::pthread_self(), countingThread.load()))
        ++otherThreadCalls;

    return realSetLocale() (category, locale);
}

namespace LocaleCallCounter
{
    void start()
    {
        counting = false;
        otherThreadCalls = 0;
        countingThread = ::pthread_self();
        counting = true;
    }

    void stop()
    {
        counting = false;
    }

    int callsFromOtherThreads()
    {
        return otherThreadCalls;
    }
}
