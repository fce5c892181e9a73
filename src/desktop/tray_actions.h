// The tray icon's menu: "Show", "Docked", "Autostart", "Show Disabled
// Devices", "Quit".
#pragma once

#include <vector>

#include "desktop/application_data.h"
#include "platform/tray_icon.h"
#include "window/draw_data.h"

// The menu as the flags stand.
std::vector<TrayMenuEntry> TrayMenuEntries(const ApplicationData& appData);
// A command chosen from the menu, on the user-interface thread. The switches
// act as the menu bar's do; "Quit" closes the window as "x" does.
void RunTrayCommand(DrawData& drawData, ApplicationData& appData, TrayCommand command);
// Keeps the menu's checkmarks in line with the flags: once the settings are
// loaded, after each command, and each frame.
void UpdateTrayMenu(const ApplicationData& appData);
