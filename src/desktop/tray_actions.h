// What the tray icon offers besides bringing the window back: its menu
// ("Show", "Docked", "Autostart", "Show Disabled Devices", "Quit") and the
// scroll over it, which steps the default playback device's volume.
#pragma once

#include <vector>

#include "desktop/application_data.h"
#include "platform/tray_menu.h"
#include "window/draw_data.h"

// The menu as the flags stand.
std::vector<TrayMenuEntry> TrayMenuEntries(const ApplicationData& appData);
// A command chosen from the menu, on the user-interface thread. The switches
// act as the menu bar's do; "Quit" closes the window as "x" does.
void RunTrayCommand(DrawData& drawData, ApplicationData& appData, TrayCommand command);
// Hands the platform the handlers and the first entries; after the settings
// are loaded. Both records must outlive the tray icon.
void InstallTrayActions(DrawData& drawData, ApplicationData& appData);
// Keeps the menu's checkmarks in line with the flags; each frame.
void UpdateTrayMenu(const ApplicationData& appData);
