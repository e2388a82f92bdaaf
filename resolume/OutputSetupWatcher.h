#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <map>

// Polls the last-write times of Arena's setup file in use and of the
// "Preferences/AdvancedOutput.xml" that belongs to it (which changes when the
// user picks another preset), once a second, and reports when either got newer.
class OutputSetupWatcher : public juce::Timer
{
public:
    OutputSetupWatcher() = default;
    ~OutputSetupWatcher() override;

    // Forgets the files watched so far and watches this setup file and its
    // Arena folder's "Preferences/AdvancedOutput.xml" from now on.
    void watch (const juce::File& setupFile);

    void timerCallback() override;

    // The files being watched, in map order.
    juce::Array<juce::File> getWatchedFiles() const;

    // Told once per poll in which at least one watched file got newer. It may
    // call watch() again.
    std::function<void()> onChanged;

private:
    std::map<juce::File, juce::int64> modificationTimes;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OutputSetupWatcher)
};
