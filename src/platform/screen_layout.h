// The screen as the desktop lays it out: the monitors with their work areas,
// the panels (taskbars, docks) that reserve room along an edge, and, where
// the platform can tell, where the tray icon is shown. Facts only; where the
// docked window goes is the program's to decide (desktop/flyout_placement.h).
//
// Windows: the monitors from EnumDisplayMonitors and GetMonitorInfoW (the
// monitor and work rectangles, MONITORINFOF_PRIMARY); the taskbar from
// SHAppBarMessage ABM_GETTASKBARPOS (its rectangle and edge), reported as a
// panel also when it hides itself (ABM_GETSTATE ABS_AUTOHIDE), since it
// covers the edge whenever the user reaches the tray; the icon's rectangle
// from Shell_NotifyIconGetRect where the shell implements it.
// Linux (X11, EWMH): the monitors from XRandR through GLFW, each with its
// part of _NET_WORKAREA; the panels from the _NET_WM_STRUT_PARTIAL (or
// _NET_WM_STRUT) of the dock windows in _NET_CLIENT_LIST, as the strips they
// reserve along the screen's edges; the icon's place is never known there
// (tray hosts give the click's position instead).
// scale: the primary monitor's content scale, by which some tray hosts
// multiply the positions they send.
// Cannot: panels that are no X windows, and a work area nobody publishes:
// under a Wayland compositor (the program on XWayland) only the monitors are
// known, and each work area is its whole monitor.
// Every call asks the window system (round trips to the X server): on the
// user-interface thread, when something changed, never on every frame.
#pragma once

#include <optional>
#include <vector>

struct GLFWwindow;

struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const ScreenRect&) const = default;
    bool Contains(int px, int py) const {
        return px >= x && px < x + width && py >= y && py < y + height;
    }
};

enum class ScreenEdge { bottom, top, left, right };

struct ScreenMonitor {
    ScreenRect bounds;
    ScreenRect workArea;
    bool primary = false;
    bool operator==(const ScreenMonitor&) const = default;
};

// A strip along an edge that windows are kept out of.
struct ScreenPanel {
    ScreenRect area;
    ScreenEdge edge = ScreenEdge::bottom;
    bool operator==(const ScreenPanel&) const = default;
};

struct ScreenLayout {
    std::vector<ScreenMonitor> monitors;
    std::vector<ScreenPanel> panels;
    float scale = 1.0f;
    std::optional<ScreenRect> trayIcon;
};

// The layout now; the window is the tray icon's owner (for the icon's place).
ScreenLayout ReadScreenLayout(GLFWwindow* window);
