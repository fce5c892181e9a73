// The tray icon's menu (a right click) and the scroll over the icon, in the
// program's terms. The program keeps the entries current; the platform shows
// them as its desktop shows a tray icon's menu and hands back the command the
// user chose, and a scroll, on the user-interface thread.
// Windows: a popup menu that OpenTrayMenu shows at the pointer; Windows sends
// no wheel messages for notification icons, so no scroll comes. Linux: the
// StatusNotifierItem exports the entries over D-Bus (com.canonical.dbusmenu),
// which tray hosts show themselves; a host's Scroll comes as steps.
#pragma once

#include <functional>
#include <vector>

#include "platform/system.h"

enum class TrayCommand { Show = 1, Docked, Autostart, ShowDisabledDevices, Quit };

struct TrayMenuEntry {
    TrayCommand command;
    const char* label;  // UTF-8, lives as long as the program
    bool checkable;
    bool checked;
    bool operator==(const TrayMenuEntry&) const = default;
};

struct TrayMenuHandlers {
    std::function<void(TrayCommand command)> onCommand;
    // Steps of the wheel over the icon, up (louder) positive.
    std::function<void(int steps)> onScroll;
};

// Called on the user-interface thread. Setting the same entries again costs
// a comparison and nothing else.
void SetTrayMenuHandlers(TrayMenuHandlers handlers);
void SetTrayMenuEntries(const std::vector<TrayMenuEntry>& entries);
// Shows the menu at (x, y) on the screen for the icon's owner window and runs
// the command chosen, if any, before it returns (Windows). On Linux the tray
// host shows the exported menu itself, and this does nothing.
void OpenTrayMenu(HWND owner, int x, int y);
