#include "app/program.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "app/app_init.h"
#include "desktop/app_cleanup.h"
#include "desktop/application_data.h"
#include "platform/system.h"
#include "ui/app_draw.h"
#include "util/executable_path.h"
#include "window/app_window.h"

int RunProgram() {
    std::wstring directory;
    GetExecutableDirectory(directory);  // its status is not looked at
    if (_wchdir(directory.c_str()) != 0) {
        std::printf("Failed to set working dir.\n");
        std::fflush(stdout);
    }

    ApplicationData appData;  // a new, empty model under shared ownership

    {
        AppWindow window;
        window.initCallback = [&appData](DrawData& drawData) { AppInit(drawData, appData); };
        window.prepareCallback = [&appData](DrawData& drawData) {
            return AppPrepare(drawData, appData);
        };
        window.drawCallback = [&appData](DrawData& drawData) { AppDraw(drawData, appData); };
        window.cleanupCallback = [&appData](DrawData& drawData) { AppCleanup(drawData, appData); };
        window.Run();  // its result is not looked at
    }
    return 0;
}
