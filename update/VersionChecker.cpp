/*
 * Runs one check per thread start: run fetches the overview through the cancellable request, reads
 * it into a result and posts a copy to the message thread. Before the framework's XML parser sees
 * the text, a cheap scan limits nesting depth and refuses document type declarations. A release
 * counts as newer by comparing three version numbers read with saturating arithmetic.
 */
#include "update/VersionChecker.h"
#include "app/PreferencesHandler.h"

#include <climits>
#include <cstring>

const char* const VersionChecker::overviewFailedText = "I couldn't get the latest update info...";
const char* const VersionChecker::noLatestReleaseText = "There doesn't seem to be any latest version available. Like, at all...";
const char* const VersionChecker::upToDateText = "You're running the latest version... ";

namespace
{
    bool isBlank (juce::juce_wchar c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    }

    // Returns 0 when no digit follows the optional sign; reading stops at the first other
    // character, so "12beta" reads as 12.
    long readLeadingNumber (const juce::String& text)
    {
        auto p = text.getCharPointer();

        while (isBlank (*p))
            ++p;

        const bool negative = *p == '-';

        if (*p == '-' || *p == '+')
            ++p;

        long value = 0;

        for (; *p >= '0' && *p <= '9'; ++p)
        {
            const auto digit = (long) (*p - '0');

            // The bound is tested before multiplying, so a value beyond the type's range stays
            // pinned at LONG_MIN or LONG_MAX instead of overflowing.
            if (negative)
                value = value < (LONG_MIN + digit) / 10 ? LONG_MIN : value * 10 - digit;
            else
                value = value > (LONG_MAX - digit) / 10 ? LONG_MAX : value * 10 + digit;
        }

        return value;
    }

    // Major, minor and patch; missing parts read as 0.
    std::array<long, 3> readVersion (const juce::String& version)
    {
        std::array<long, 3> parts { 0, 0, 0 };
        auto rest = version;

        for (auto& part : parts)
        {
            part = readLeadingNumber (rest.upToFirstOccurrenceOf (".", false, false));

            if (! rest.containsChar ('.'))
                break;

            rest = rest.fromFirstOccurrenceOf (".", false, false);
        }

        return parts;
    }

    // Skips past the end marker; false when the text ends first.
    bool skipPast (juce::String::CharPointerType& p, const char* marker)
    {
        const auto index = juce::CharacterFunctions::indexOf (p, juce::CharPointer_ASCII (marker));

        if (index < 0)
            return false;

        p += index + (int) std::strlen (marker);
        return true;
    }

    // Moves past the '>' that ends a tag, outside quoted values; tells whether
    // the tag closed itself ("/>").
    bool skipTag (juce::String::CharPointerType& p, bool& selfClosing)
    {
        juce::juce_wchar quote = 0, previous = 0;

        for (; ! p.isEmpty(); previous = *p, ++p)
        {
            const auto c = *p;

            // Inside a quoted value a '>' does not end the tag, so an attribute such as a=">" is
            // stepped over.
            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
            {
                quote = c;
            }
            else if (c == '>')
            {
                // previous holds the character just before '>', so only a '/' directly in front of
                // it marks the tag as self-closing.
                selfClosing = previous == '/';
                ++p;
                return true;
            }
        }

        return false;
    }

    // The framework's parser recurses once per nesting level and expands a
    // document type's entities; an overview needs neither, and a hostile reply
    // must not exhaust the checker's stack. Anything unclear is refused.
    bool isPlainShallowXml (const juce::String& text)
    {
        constexpr int maxDepth = 64;
        int depth = 0;

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            if (*p != '<')
            {
                ++p;
                continue;
            }

            auto rest = p;

            if (juce::CharacterFunctions::compareUpTo (rest, juce::CharPointer_ASCII ("<!--"), 4) == 0)
            {
                if (! skipPast (p, "-->"))
                    return false;
            }
            else if (juce::CharacterFunctions::compareUpTo (rest, juce::CharPointer_ASCII ("<![CDATA["), 9) == 0)
            {
                if (! skipPast (p, "]]>"))
                    return false;
            }
            else if (*(p + 1) == '?')
            {
                if (! skipPast (p, "?>"))
                    return false;
            }
            else if (*(p + 1) == '!')
            {
                // Any other "<!" form, a DOCTYPE above all, is refused, so no entity declarations
                // reach the parser.
                return false;
            }
            else
            {
                const bool closing = *(p + 1) == '/';
                bool selfClosing = false;

                if (! skipTag (p, selfClosing))
                    return false;

                // Only opening tags are tested against the limit: "<a><b>" reaches depth 2, and
                // the 65th open element in a row fails.
                if (closing)
                    --depth;
                else if (! selfClosing && ++depth > maxDepth)
                    return false;
            }
        }

        // Well-formedness is left to the parser; this scan only rejects what could make parsing
        // deep or expand entities.
        return true;
    }

    juce::XmlElement* findChildNamed (const juce::XmlElement& parent, const juce::String& name)
    {
        for (auto* child : parent.getChildIterator())
            if (child->getTagName() == name)
                return child;

        return nullptr;
    }

    juce::XmlElement* findLatestRelease (const juce::XmlElement& data)
    {
        for (auto* child : data.getChildIterator())
            if (child->getStringAttribute ("latest") == "true")
                return child;

        return nullptr;
    }

    juce::XmlElement* findWindowsFile (const juce::XmlElement& release)
    {
        for (auto* child : release.getChildIterator())
            if (child->getStringAttribute ("os") == "windows")
                return child;

        return nullptr;
    }
}

VersionChecker::VersionChecker()
    : juce::Thread ("VersionChecker")
{
}

VersionChecker::~VersionChecker()
{
    // The exit flag goes up first so a run that has not yet opened its request returns early from
    // fetchOverview; cancel then ends a transfer already under way, and stopThread waits without a
    // time limit.
    signalThreadShouldExit();
    request.cancel();
    stopThread (-1);
}

bool VersionChecker::startCheck (juce::URL overviewUrl, int deadlineMs)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (isThreadRunning())
    {
        // A thread that already posted its result is only ending: without
        // waiting for it, this check would be lost.
        if (! resultPosted)
            return false;

        waitForThreadToExit (-1);
    }

    url = std::move (overviewUrl);
    requestDeadlineMs = deadlineMs;
    // Cleared before the thread starts, so the new run cannot be taken for one that has already
    // reported.
    resultPosted = false;
    request.rearm();
    return startThread();
}

void VersionChecker::run()
{
    result = readOverview (fetchOverview());

    auto posted = result;
    // Set before posting, so a startCheck made from the delivered result already sees this run as
    // ending and waits for it instead of refusing.
    resultPosted = true;
    poster.post ([this, posted]
    {
        if (onResult)
            onResult (posted);
    });

    signalThreadShouldExit();
}

juce::String VersionChecker::fetchOverview()
{
    // A check cancelled before it began returns empty text, which readOverview reports as a failed
    // overview.
    if (threadShouldExit())
        return {};

    CancellableRequest::Options options;
    options.deadlineMs = requestDeadlineMs;

    int statusCode = 0;
    auto* stream = request.open (url, options, statusCode);

    if (stream == nullptr)
        return {};

    juce::MemoryBlock data;
    // Reading one byte past the limit tells an overlong reply from one of exactly the limit:
    // 1048577 bytes read means too long, and the reply is dropped.
    stream->readIntoMemoryBlock (data, maxOverviewBytes + 1);
    const auto broken = stream->isError();
    request.close();

    if (broken || data.getSize() > (size_t) maxOverviewBytes)
        return {};

    return juce::String::createStringFromData (data.getData(), (int) data.getSize());
}

bool VersionChecker::isNewerVersion() const
{
    return isNewerVersion (result.latestVersion, PreferencesHandler::currentVersion);
}

bool VersionChecker::isNewerVersion (const juce::String& latestVersion, const juce::String& runningVersion)
{
    const auto latest = readVersion (latestVersion);
    const auto running = readVersion (runningVersion);

    // Parts are compared from major down and the first difference decides, so "1.10.0" is newer
    // than "1.9.9", and equal versions are not newer.
    for (size_t i = 0; i < latest.size(); ++i)
        if (latest[i] != running[i])
            return latest[i] > running[i];

    return false;
}

VersionChecker::VersionCheckResult VersionChecker::readOverview (const juce::String& overviewText)
{
    VersionCheckResult checked;
    std::unique_ptr<juce::XmlElement> data;

    if (isPlainShallowXml (overviewText))
        data = juce::XmlDocument::parse (overviewText);

    // Empty text, refused or malformed XML and a root other than data all give the same failure
    // message.
    if (data == nullptr || data->getTagName() != "data")
    {
        checked.message = overviewFailedText;
        return checked;
    }

    auto* release = findLatestRelease (*data);

    if (release == nullptr)
    {
        checked.message = noLatestReleaseText;
        return checked;
    }

    // The version is the release element's first attribute, whatever its name.
    checked.latestVersion = release->getAttributeValue (0);

    // A latest release equal to or older than the running version counts as up to date.
    if (! isNewerVersion (checked.latestVersion, PreferencesHandler::currentVersion))
    {
        checked.status = latest;
        checked.message = upToDateText;
        return checked;
    }

    checked.status = newer;

    // A missing body or Windows file leaves the release notes or the download URL empty, and the
    // result is still newer.
    if (auto* body = findChildNamed (*release, "body"))
        checked.releaseNotes = body->getAllSubText();

    if (auto* file = findWindowsFile (*release))
        checked.downloadUrl = juce::URL (file->getAllSubText());

    return checked;
}
