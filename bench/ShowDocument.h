#pragma once

// The show-sized document for the benchmarks that launch the program: an
// Arena setup of 2048 slices (64 screens of 32) in the current HOME, and a
// document made of it with 16 Looks of 16 focals, saved where the program
// opens it at its next start (the last used document). Header-only: each
// benchmark is one executable made from one source file.

#include "app/KorvController.h"
#include "platform/SystemFolders.h"

#include "BenchSetups.h"
#include "ShowLooks.h"

namespace showDocument
{
    inline void writeArenaSetup()
    {
        auto setup = platform::getUserDocumentsFolder().getChildFile ("Resolume Arena/Preferences/AdvancedOutput.xml");
        setup.getParentDirectory().createDirectory();
        setup.replaceWithText (benchSetups::makeSetup (64, 32));
    }

    // Makes the program folder anew, with the document saved; the controller
    // that made it is handed back for the caller to look at (it must be
    // destroyed before the program is launched). Needs the message manager.
    inline std::unique_ptr<KorvController> write()
    {
        platform::getUserDocumentsFolder().getChildFile ("Korvantis").deleteRecursively();
        writeArenaSetup();

        auto korv = std::make_unique<KorvController> (KorvController::StartupJobs::skip);
        showLooks::addTo (*korv);
        korv->updateFocalCoverage();
        korv->selectFirstLook();
        korv->commit();
        korv->flushPendingSave (false);
        return korv;
    }
}
