#pragma once

#include <juce_core/juce_core.h>

// Where the maker's update service is, which product this is there, and whose
// signature an installer needs. The values are build settings; tests point the
// service at a server on this machine before they make an Updater.
struct UpdateSettings
{
    juce::String baseUrl;       // ends with "/"; empty when this build asks no service
    int productNumber = 0;
    juce::String publisher;

    // How long each request of a check (the release overview, the status
    // message) may take in all before the check gives up on it.
    static constexpr int defaultRequestDeadlineMs = 30000;
    int requestDeadlineMs = defaultRequestDeadlineMs;

    // The settings in force now: the build's own, or the ones a test chose.
    static UpdateSettings current();

    // For tests: "http://127.0.0.1:<port>/" points the service at a local
    // server, an empty text at no service at all. Anything else is refused and
    // changes nothing. Updaters made afterwards use the new value.
    static bool useLocalServiceForTesting (const juce::String& localBaseUrl);

    // base + "updates/" + product number + "/overview.xml"; empty without a service.
    juce::URL getOverviewUrl() const;

    // base + "updates/cutemessages.php"; empty without a service.
    juce::URL getStatusMessageUrl() const;

    // True for the addresses the program may fetch: https ones, and plain http
    // to 127.0.0.1 while a test points the service there.
    static bool isAllowedUrl (const juce::URL& url);
};
