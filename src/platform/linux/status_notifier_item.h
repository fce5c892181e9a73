// One StatusNotifierItem on the session bus, served by a thread of its own:
// the tray icon as desktops on Linux show it. A tray host (panel) finds it
// through the org.kde.StatusNotifierWatcher it registers with; it registers
// again whenever a watcher appears. Which desktop's watcher it is decides how
// the wheel's Scroll delta is read: the Xfce panel and GNOME's AppIndicator
// extension send -1 a notch up, KDE's system tray (and, taken as the
// protocol's own, every other host) +120.
// Follows the settings portal's org.freedesktop.appearance color-scheme
// (ReadOne, Read where the portal is older; SettingChanged), from a portal
// that runs or starts later; the bus is not asked to start one: 1 (prefer dark)
// or no portal or no preference chooses the pixmaps for a dark panel, 2
// (prefer light) those for a light one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One picture of an icon at one size.
struct StatusNotifierItemPixmap {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> argb;  // ARGB32, network byte order
};

// A picture the item can switch to: a themed icon name, and the item's own
// pixmaps for hosts without that name, drawn for a dark or a light panel.
struct StatusNotifierItemIcon {
    std::string name;
    std::vector<StatusNotifierItemPixmap> forDarkPanel;
    std::vector<StatusNotifierItemPixmap> forLightPanel;
};

struct StatusNotifierItemContent {
    std::string id;
    std::string title;
    std::string toolTip;
    int iconWidth = 0;
    int iconHeight = 0;
    std::vector<uint8_t> iconArgb;  // ARGB32, network byte order; empty: no image
    int32_t windowId = 0;
    // What SetStatusNotifierItemIcon chooses from.
    std::vector<StatusNotifierItemIcon> icons;
};

enum class TrayAction { Activate, SecondaryActivate, ContextMenu };

// All are called on the bus thread.
struct StatusNotifierItemHandlers {
    std::function<void(TrayAction action, int x, int y)> onAction;
    // A host's Scroll(delta, orientation), the delta as 120 a notch, up
    // positive, whatever the tray host sends.
    std::function<void(int delta, const char* orientation)> onScroll;
    // A dbusmenu "clicked" event of the exported menu's entry id.
    std::function<void(int id)> onMenuClicked;
    std::function<void()> onReachabilityChanged;
};

// Puts the item on the bus and returns once the first registration has been
// answered (or has taken too long). False when there is no session bus or the
// item's name cannot be had. One item at a time.
bool StartStatusNotifierItem(StatusNotifierItemContent content,
                             StatusNotifierItemHandlers handlers);
// Takes the item off the bus and ends its thread.
void StopStatusNotifierItem();
// Replaces the item's tooltip text and tells the hosts (NewToolTip); on the
// thread that started the item.
void SetStatusNotifierItemToolTip(std::string toolTip);
// Shows content.icons[index], light or dark as the settings portal's
// color-scheme says, and tells the hosts (NewIcon); -1 for the image the
// item started with. On the thread that started the item.
void SetStatusNotifierItemIcon(int index);
// Registered with a watcher that has a host.
bool StatusNotifierItemReachable();
