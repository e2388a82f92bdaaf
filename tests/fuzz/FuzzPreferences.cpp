// The preferences file: every entry read, and one written back, as a
// start-up and the plug-in check do.

#include "FuzzSupport.h"

#include "app/PreferencesHandler.h"
#include "app/ProgramFolder.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    FuzzSupport::home();
    FuzzSupport::writeInput (getDocumentsFolder().getChildFile ("preferences/preferences.xml"), data, size);

    PreferencesHandler preferences;
    preferences.getLastUsedFile();
    preferences.getLastUsedFolder();
    preferences.isSkippedVersion ("1.5.3");
    preferences.arePluginsOutdated();
    preferences.setSkippedVersion ("1.6.0");
    return 0;
}
