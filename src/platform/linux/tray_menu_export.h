// What the StatusNotifierItem's bus thread needs of the tray menu
// (tray_menu.cpp): the com.canonical.dbusmenu object it serves beside the
// item, and word when the entries change.
#pragma once

#include <systemd/sd-bus.h>

#include <functional>

// Where the menu object lives on the item's connection.
constexpr const char* trayMenuPath = "/MenuBar";

// Adds com.canonical.dbusmenu at trayMenuPath; the bus thread then answers
// it, and hands each entry clicked to onClicked (which must outlive the bus).
int ExportTrayMenu(sd_bus* bus, const std::function<void(int id)>* onClicked);
// Readable when the entries have changed since the last LayoutUpdated.
int TrayMenuChangedFd();
// On the bus thread, once TrayMenuChangedFd is readable: tells the hosts.
void AnnounceTrayMenuChange(sd_bus* bus);
