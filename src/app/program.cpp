#include "app/program.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "app/app_init.h"
#include "app/program_options.h"
#include "desktop/app_cleanup.h"
#include "desktop/application_data.h"
#include "desktop/program_files.h"
#include "platform/executable_file.h"
#include "platform/single_instance.h"
#include "ui/app_draw.h"
#include "util/executable_path.h"
#include "window/app_window.h"

int RunProgram(int argc, const char* const* argv) {
    const ProgramOptions options = ParseProgramOptions(argc, argv);
    if (options.help) {
        std::fputs(programUsage, stdout);
        std::fflush(stdout);
        return 0;
    }
    for (const std::string& argument : options.unknown) {
        std::fprintf(stderr, "Unknown argument ignored: %s (see --help)\n", argument.c_str());
    }

    std::string directory;  // UTF-8
    GetExecutableDirectory(directory);  // its status is not looked at
    if (!SetWorkingDirectory(directory)) {
        std::printf("Failed to set working dir.\n");
        std::fflush(stdout);
    }

    ApplicationData appData;  // a new, empty model under shared ownership
    appData.startHidden = options.hidden;

    // Where the fonts and the settings are. The settings file also names the
    // one running copy: a start while it runs brings its window up and ends
    // here, before a window or a tray icon of its own.
    const ProgramFiles files = FindProgramFiles(directory);
    appData.fontFolder = files.fontFolder;
    appData.settingsFile = files.settingsFile;
    if (!ClaimSingleInstance(files.settingsFile)) return 0;

    {
        AppWindow window;
        window.startHidden = options.hidden;
        window.initCallback = [&appData](DrawData& drawData) { AppInit(drawData, appData); };
        window.prepareCallback = [&appData](DrawData& drawData) {
            return AppPrepare(drawData, appData);
        };
        window.drawCallback = [&appData](DrawData& drawData) { AppDraw(drawData, appData); };
        window.cleanupCallback = [&appData](DrawData& drawData) { AppCleanup(drawData, appData); };
        window.idleCallback = [&appData](DrawData& drawData) { AppIdle(drawData, appData); };
        window.Run();  // its result is not looked at
    }
    return 0;
}
