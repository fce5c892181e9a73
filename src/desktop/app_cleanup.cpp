// The cleanup callback: the tray icon goes with the window. The window host
// then writes the settings and tears the window down.
#include "app/app_callbacks.h"
#include "desktop/tray_icon.h"

void AppCleanup(DrawData& drawData, ApplicationData&) {
    RemoveTrayIcon(drawData);
}
