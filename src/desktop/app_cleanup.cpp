// The cleanup callback: the window callbacks and the tray icon go with the
// window. The window host then writes the settings and tears the window down.
#include "desktop/app_cleanup.h"

#include "desktop/tray_icon.h"
#include "desktop/window_behaviour.h"

void AppCleanup(DrawData& drawData, ApplicationData&) {
    RemoveWindowCallbacks(drawData);
    RemoveTrayIcon(drawData);
}
