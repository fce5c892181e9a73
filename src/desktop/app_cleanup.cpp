// Placeholder until this part is built.
#include "app/app_callbacks.h"
#include "desktop/tray_icon.h"

// Part of the window behaviour: the tray icon goes when the window does.
void AppCleanup(DrawData& drawData, ApplicationData&) { RemoveTrayIcon(drawData); }
