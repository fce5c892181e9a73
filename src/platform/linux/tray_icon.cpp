// The tray icon on Linux: one StatusNotifierItem on the session bus
// (status_notifier_item.cpp) with the dbusmenu menu beside it
// (tray_menu.cpp).
//
// Provides: AddTrayIcon puts the item on the bus with the program's 32-pixel
// image (ARGB32), its tooltip, the window's title and X window id. What the
// bus thread hears goes to the handlers on the user-interface thread, through
// PostUiMessage and DispatchPlatformMessages: Activate to onActivate (after
// the window's kind has been written again, since a hidden window lost it),
// SecondaryActivate to onMiddleClick, ContextMenu to onContextMenu, a vertical
// Scroll to onScroll as steps (a delta of 120, a wheel notch as most hosts
// send it, or any smaller one is one step; up positive), a clicked menu entry
// to onCommand, a change of reachability to onReachabilityChanged. Events
// queued for an icon that has been removed meanwhile are dropped.
// Cannot: an icon without a session bus (not added; never reachable);
// horizontal scrolling; more than one icon.
#include "platform/tray_icon.h"

#include <errno.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "platform/linux/program_resources.h"
#include "platform/linux/status_notifier_item.h"
#include "platform/linux/ui_queue.h"
#include "platform/linux/x11_window.h"

namespace {

// The user-interface thread's own.
TrayIconHandlers handlers;
bool added = false;
GLFWwindow* iconWindow = nullptr;
// Which icon a queued event belongs to; one removed since has a lower number.
uint64_t currentIcon = 0;

// Runs deliver on the user-interface thread, unless the icon has gone by then.
template <typename Deliver>
void OnUiThread(uint64_t icon, Deliver deliver) {
    PostUiMessage([icon, deliver = std::move(deliver)] {
        if (icon == currentIcon && added) deliver();
    });
}

int ScrollSteps(int delta) {
    return std::abs(delta) >= 120 ? delta / 120 : (delta > 0 ? 1 : -1);
}

StatusNotifierItemHandlers ItemHandlers(uint64_t icon) {
    StatusNotifierItemHandlers item;
    item.onAction = [icon](TrayAction action, int x, int y) {
        OnUiThread(icon, [action, x, y] {
            switch (action) {
                case TrayAction::Activate:
                    // The window may be shown now; its state was dropped when
                    // it was unmapped.
                    ReapplyWindowKind(iconWindow);
                    if (handlers.onActivate) handlers.onActivate(x, y);
                    break;
                case TrayAction::SecondaryActivate:
                    if (handlers.onMiddleClick) handlers.onMiddleClick();
                    break;
                case TrayAction::ContextMenu:
                    if (handlers.onContextMenu) handlers.onContextMenu(x, y);
                    break;
            }
        });
    };
    item.onScroll = [icon](int delta, const char* orientation) {
        if (delta == 0 || std::string_view(orientation) != "vertical") return;
        const int steps = ScrollSteps(delta);
        OnUiThread(icon, [steps] {
            if (handlers.onScroll) handlers.onScroll(steps);
        });
    };
    item.onMenuClicked = [icon](int id) {
        OnUiThread(icon, [id] {
            if (handlers.onCommand) handlers.onCommand(static_cast<TrayCommand>(id));
        });
    };
    item.onReachabilityChanged = [icon] {
        OnUiThread(icon, [] {
            if (handlers.onReachabilityChanged) handlers.onReachabilityChanged();
        });
    };
    return item;
}

// ARGB32 in network byte order, from straight RGBA.
void SetItemImage(StatusNotifierItemContent& content, const IconImage& image) {
    content.iconWidth = image.width;
    content.iconHeight = image.height;
    const size_t pixels = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    content.iconArgb.resize(pixels * 4);
    for (size_t i = 0; i < pixels; ++i) {
        const unsigned char* rgba = image.rgba + i * 4;
        uint8_t* argb = content.iconArgb.data() + i * 4;
        argb[0] = rgba[3];
        argb[1] = rgba[0];
        argb[2] = rgba[1];
        argb[3] = rgba[2];
    }
}

}  // namespace

void AddTrayIcon(GLFWwindow* window, TrayIconHandlers newHandlers) {
    if (added) return;
    StatusNotifierItemContent content;
    content.id = program_invocation_short_name;
    content.title = WindowTitle(window);
    content.windowId = static_cast<int32_t>(X11WindowId(window));
    content.toolTip = programToolTip;
    // The size tray hosts draw, or scale from.
    if (const IconImage* image = ProgramIconImage(32)) SetItemImage(content, *image);
    handlers = std::move(newHandlers);
    iconWindow = window;
    added = true;
    ++currentIcon;
    if (!StartStatusNotifierItem(std::move(content), ItemHandlers(currentIcon))) {
        // No session bus: nothing will ever call.
        handlers = {};
        iconWindow = nullptr;
        added = false;
    }
}

void SetTrayIconToolTip(const std::string& toolTip) {
    SetStatusNotifierItemToolTip(toolTip);
}

void RemoveTrayIcon() {
    StopStatusNotifierItem();
    handlers = {};
    iconWindow = nullptr;
    added = false;
    ++currentIcon;
}

bool TrayIconReachable() {
    return StatusNotifierItemReachable();
}
