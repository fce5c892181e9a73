// The program's notification-area icon: shown with the program's image and
// tooltip from its resources, with a menu the program keeps current, and what
// the user does to it handed back as the handlers below.
//
// Every handler is called on the user-interface thread while the frame loop
// dispatches the platform's events (inside glfwPollEvents / glfwWaitEvents on
// Windows, DispatchPlatformMessages on Linux), never during a call into this
// header. A handler left empty means the event is ignored.
//
// The picture follows SetTrayIconLevel and the panel's light or dark look,
// which the platform reads itself: until the first level is set it is the
// program's own icon.
//
// Windows: a Shell_NotifyIconW icon of the window in the version-4 event
// form, its level pictures drawn light for a dark taskbar and dark for a
// light one, as SystemUsesLightTheme under the current user's Personalize
// key says (absent: dark), read again on WM_SETTINGCHANGE
// "ImmersiveColorSet"; a left-button release is an activation, a
// middle-button release a middle click, the context-menu event a context
// menu; OpenTrayMenu shows a popup menu. Windows sends no wheel messages for
// notification icons, so onScroll is never called; the shell always has a
// notification area, so the icon is always reachable and
// onReachabilityChanged is never called. When the shell restarts
// ("TaskbarCreated"), the icon is added again.
// Linux: a StatusNotifierItem on the session bus with the menu exported over
// com.canonical.dbusmenu, which tray hosts show themselves (OpenTrayMenu does
// nothing there); Activate, SecondaryActivate, ContextMenu and a vertical
// Scroll are the events, the wheel read as the tray host in use sends it (the
// Xfce panel and GNOME's AppIndicator extension send -1 a notch up, KDE's
// system tray +120, as does any other host). The level shows as the themed
// name audio-volume-muted/-low/-medium/-high (their -symbolic names where the
// icon theme has them), with the program's own pictures beside it for hosts
// without the theme, light or dark as the settings portal's color-scheme says
// (no portal, no preference: dark). The icon is reachable while a tray host
// shows the watcher's items; it registers again whenever a watcher appears.
// Without a session bus the icon cannot be added and is never reachable.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct GLFWwindow;

enum class TrayCommand { Show = 1, Docked, Autostart, ShowDisabledDevices, Quit };

struct TrayMenuEntry {
    TrayCommand command;
    const char* label;  // UTF-8, lives as long as the program
    bool checkable;
    bool checked;
    bool operator==(const TrayMenuEntry&) const = default;
};

struct TrayIconHandlers {
    // A (left) click on the icon, at the screen position the host gives
    // (0, 0 where it gives none).
    std::function<void(int x, int y)> onActivate;
    std::function<void()> onMiddleClick;
    // The user asked for the icon's menu at this screen position.
    std::function<void(int x, int y)> onContextMenu;
    // Steps of the wheel over the icon, up positive.
    std::function<void(int steps)> onScroll;
    // A menu entry was chosen.
    std::function<void(TrayCommand command)> onCommand;
    // TrayIconReachable's answer changed.
    std::function<void()> onReachabilityChanged;
};

// Adds the icon for the window, with the program's image and tooltip; a
// failure to load either prints its line and the icon comes without it. One
// icon at a time; the window must outlive it. On the user-interface thread.
void AddTrayIcon(GLFWwindow* window, TrayIconHandlers handlers);

// How loud the default playback device is, as the icon shows it.
enum class TrayIconLevel { Muted, Low, Medium, High };

// Replaces the icon's picture with the level's; the caller sends a level only
// when it changed, but the same one again costs a comparison.
void SetTrayIconLevel(TrayIconLevel level);
// Replaces the tooltip (UTF-8) of the icon shown.
void SetTrayIconToolTip(const std::string& toolTip);
// Takes the icon away; no handler is called after this returns.
void RemoveTrayIcon();

// Whether the icon can be seen and clicked right now. What a window does
// without one is the program's to decide.
bool TrayIconReachable();

// The menu's entries, as the flags stand. Setting the same entries again
// costs a comparison and nothing else.
void SetTrayMenuEntries(const std::vector<TrayMenuEntry>& entries);
// Shows the menu at (x, y) on the screen and runs the chosen entry's
// onCommand before it returns (Windows); nothing on Linux, whose tray hosts
// show the exported menu themselves.
void OpenTrayMenu(int x, int y);
