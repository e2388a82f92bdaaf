#include "tests/update/UpdateTestSupport.h"
#include "app/KorvController.h"

using namespace UpdateTest;

namespace
{
    using StartupUpdateCheckTest = UpdateFixture;

    DialogComponent* dialog()   { return DialogManager::getInstance()->getCurrentDialog(); }
}

// The controller checks once, silently, right after start-up: only a newer
// release that was not skipped is offered; an up-to-date or failed check, or
// a skipped release, shows nothing, and nothing else is asked of the service.
// A check the user started would have shown something in every case.
TEST_F (StartupUpdateCheckTest, TheControllerChecksSilentlyOnceAfterStartUp)
{
    struct Case
    {
        const char* name;
        LocalHttpServer::Reply overview;
        juce::String skipped;
        juce::String offered;     // the update dialog's message; empty: nothing shown
    };

    const Case cases[] = {
        { "newer",         LocalHttpServer::Reply::text (overviewXml ("1.6.0", "Faster.", server.urlFor (archivePath))), "",
                           "Faster.\nWould you like to download and install version 1.6.0?" },
        { "newer skipped", LocalHttpServer::Reply::text (overviewXml ("1.6.0", "Faster.", server.urlFor (archivePath))), "1.6.0", "" },
        { "up to date",    LocalHttpServer::Reply::text (overviewXml ("1.5.3")),                 "", "" },
        { "service down",  LocalHttpServer::Reply::text ("<html>Service down</html>", 500),     "", "" },
    };

    server.serve (statusMessagePath, LocalHttpServer::Reply::text ("\"Keep going!\"\r\n"));

    for (auto& c : cases)
    {
        DialogManager::getInstance()->close();
        PreferencesHandler().setSkippedVersion (c.skipped);
        server.serve (overviewPath, c.overview);
        const auto before = server.getRequests().size();

        {
            KorvController controller;

            // Asked, answered, and the answer handled before anything is judged.
            ASSERT_TRUE (pumpUntil ([&] { return server.getRequests().size() > before; })) << c.name;
            ASSERT_TRUE (settle (controller.getUpdater())) << c.name;

            if (c.offered.isEmpty())
            {
                EXPECT_EQ (dialog(), nullptr) << c.name;
            }
            else
            {
                ASSERT_NE (dialog(), nullptr) << c.name;
                EXPECT_EQ (dialog()->getTitleText(), "Update available!") << c.name;
                EXPECT_EQ (dialog()->getMessageText(), c.offered) << c.name;
            }
        }

        const auto requests = server.getRequests();
        ASSERT_EQ (requests.size(), before + 1) << c.name;
        EXPECT_EQ (requests.back().method, "GET") << c.name;
        EXPECT_EQ (requests.back().path, overviewPath) << c.name;
    }
}
