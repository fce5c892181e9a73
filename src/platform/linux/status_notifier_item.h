// One StatusNotifierItem on the session bus, served by a thread of its own:
// the tray icon as desktops on Linux show it. A tray host (panel) finds it
// through the org.kde.StatusNotifierWatcher it registers with; it registers
// again whenever a watcher appears.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct StatusNotifierItemContent {
    std::string id;
    std::string title;
    std::string toolTip;
    int iconWidth = 0;
    int iconHeight = 0;
    std::vector<uint8_t> iconArgb;  // ARGB32, network byte order; empty: no image
    int32_t windowId = 0;
};

enum class TrayAction { Activate, SecondaryActivate, ContextMenu };

// All are called on the bus thread.
struct StatusNotifierItemHandlers {
    std::function<void(TrayAction action, int x, int y)> onAction;
    // A host's Scroll(delta, orientation), as it came.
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
// Registered with a watcher that has a host.
bool StatusNotifierItemReachable();
