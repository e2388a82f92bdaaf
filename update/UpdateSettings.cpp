/*
 * Builds the settings from the build's values and lets tests swap the base address for a loopback
 * one, kept in one process-wide record behind a mutex that current, useLocalServiceForTesting and
 * isAllowedUrl all take.
 */
#include "update/UpdateSettings.h"

#include "UpdateServiceSettings.h"

#include <mutex>

namespace
{
    const juce::String localPrefix ("http://127.0.0.1:");

    // Once active, even an empty baseUrl overrides the build's address, which is how a test
    // switches the service off.
    struct TestOverride
    {
        std::mutex lock;
        bool active = false;
        juce::String baseUrl;
    };

    // A function-local static is built on first use, so the record exists before any caller
    // reaches it, whatever the order of static initialisation.
    TestOverride& testOverride()
    {
        static TestOverride instance;
        return instance;
    }

    bool isLocalBaseUrl (const juce::String& url)
    {
        if (! url.startsWith (localPrefix) || ! url.endsWithChar ('/'))
            return false;

        const auto port = url.fromFirstOccurrenceOf (localPrefix, false, false).upToFirstOccurrenceOf ("/", false, false);
        return port.isNotEmpty() && port.length() <= 5 && port.containsOnly ("0123456789")
            && url.length() == localPrefix.length() + port.length() + 1;
    }

    juce::URL serviceUrl (const juce::String& base, const juce::String& path)
    {
        // An empty base gives an empty URL, so a build without a service has no address to fetch.
        return base.isEmpty() ? juce::URL() : juce::URL (base + path);
    }
}

UpdateSettings UpdateSettings::current()
{
    UpdateSettings settings;
    settings.baseUrl = KORV_UPDATE_BASE_URL;
    settings.productNumber = KORV_UPDATE_PRODUCT_NUMBER;
    settings.publisher = KORV_UPDATE_PUBLISHER;

    auto& test = testOverride();
    const std::lock_guard<std::mutex> guard (test.lock);

    if (test.active)
        settings.baseUrl = test.baseUrl;

    return settings;
}

bool UpdateSettings::useLocalServiceForTesting (const juce::String& localBaseUrl)
{
    if (localBaseUrl.isNotEmpty() && ! isLocalBaseUrl (localBaseUrl))
        return false;

    auto& test = testOverride();
    const std::lock_guard<std::mutex> guard (test.lock);
    test.active = true;
    test.baseUrl = localBaseUrl;
    return true;
}

juce::URL UpdateSettings::getOverviewUrl() const
{
    return serviceUrl (baseUrl, "updates/" + juce::String (productNumber) + "/overview.xml");
}

juce::URL UpdateSettings::getStatusMessageUrl() const
{
    return serviceUrl (baseUrl, "updates/cutemessages.php");
}

bool UpdateSettings::isAllowedUrl (const juce::URL& url)
{
    const auto text = url.toString (true);

    // No blanks or control characters: the text goes to the network library as it is.
    for (auto c : text)
        if (c <= ' ' || c == 0x7f)
            return false;

    if (text.startsWith ("https://") && text.length() > 8)
        return true;

    auto& test = testOverride();
    const std::lock_guard<std::mutex> guard (test.lock);
    // Plain http passes only while a test override with a non-empty base is active, and only for
    // the loopback prefix followed by a port made of digits.
    if (! test.active || test.baseUrl.isEmpty() || ! text.startsWith (localPrefix))
        return false;

    const auto port = text.fromFirstOccurrenceOf (localPrefix, false, false).upToFirstOccurrenceOf ("/", false, false);
    return port.isNotEmpty() && port.containsOnly ("0123456789");
}
