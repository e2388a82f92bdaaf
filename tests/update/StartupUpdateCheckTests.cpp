#include "tests/update/UpdateTestSupport.h"
#include "app/KorvController.h"

using namespace UpdateTest;

namespace
{
    using StartupUpdateCheckTest = UpdateFixture;

    DialogComponent* dialog()   { return DialogManager::getInstance()->getCurrentDialog(); }
}

// The controller checks once, silently, right after start-up: a newer release
// is offered, and nothing else is asked of the service.
TEST_F (StartupUpdateCheckTest, TheControllerChecksSilentlyOnceAfterStartUp)
{
    server.serve (overviewPath, LocalHttpServer::Reply::text (overviewXml ("1.6.0", "Faster.", server.urlFor (archivePath))));

    KorvController controller;

    ASSERT_TRUE (pumpUntil ([] { return dialog() != nullptr && dialog()->getTitleText() == "Update available!"; }, 10000));
    EXPECT_EQ (dialog()->getMessageText(), "Faster.\nWould you like to download and install version 1.6.0?");

    pump (300);
    EXPECT_EQ (server.countRequests ("GET", overviewPath), 1);
    EXPECT_EQ ((int) server.getRequests().size(), 1);
}

TEST_F (StartupUpdateCheckTest, AnUpToDateOrFailedStartUpCheckShowsAndPostsNothing)
{
    for (auto reply : { LocalHttpServer::Reply::text (overviewXml ("1.5.3")),
                        LocalHttpServer::Reply::text ("<html>Service down</html>", 500) })
    {
        server.serve (overviewPath, reply);
        const auto before = server.getRequests().size();

        {
            KorvController controller;
            ASSERT_TRUE (pumpUntil ([&] { return server.getRequests().size() > before; }, 10000));
            pump (500);
        }

        pump (200);
        EXPECT_EQ (dialog(), nullptr);
        EXPECT_EQ (server.getRequests().size(), before + 1);
        EXPECT_EQ (server.countRequests ("POST", statusMessagePath), 0);
    }
}
