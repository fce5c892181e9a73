// What the StatusNotifierItem's bus thread needs of the tray menu
// (tray_menu.cpp): the com.canonical.dbusmenu object it serves beside the
// item, word when the entries change, and the item's Scroll.
#pragma once

#include <systemd/sd-bus.h>

// Where the menu object lives on the item's connection.
constexpr const char* trayMenuPath = "/MenuBar";

// Adds com.canonical.dbusmenu at trayMenuPath; the bus thread then answers it.
int ExportTrayMenu(sd_bus* bus);
// Readable when the entries have changed since the last LayoutUpdated.
int TrayMenuChangedFd();
// On the bus thread, once TrayMenuChangedFd is readable: tells the hosts.
void AnnounceTrayMenuChange(sd_bus* bus);
// A host's Scroll(delta, orientation), on the bus thread.
void ScrollOverTrayIcon(int delta, const char* orientation);
