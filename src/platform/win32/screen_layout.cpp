// The screen's layout on Windows: the monitors with their work areas, the
// taskbar and its edge, and the tray icon's rectangle where the shell gives
// it.
#include "platform/screen_layout.h"

#include "platform/win32/tray_icon_id.h"

#define GLFW_EXPOSE_NATIVE_WIN32
#include <GLFW/glfw3.h>
#include <GLFW/glfw3native.h>

namespace {

ScreenRect RectOf(const RECT& rect) {
    return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM user) {
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    if (GetMonitorInfoW(monitor, &info)) {
        auto* layout = reinterpret_cast<ScreenLayout*>(user);
        layout->monitors.push_back({RectOf(info.rcMonitor), RectOf(info.rcWork),
                                    (info.dwFlags & MONITORINFOF_PRIMARY) != 0});
    }
    return TRUE;
}

ScreenEdge EdgeOf(UINT edge) {
    switch (edge) {
        case ABE_TOP:
            return ScreenEdge::top;
        case ABE_LEFT:
            return ScreenEdge::left;
        case ABE_RIGHT:
            return ScreenEdge::right;
        default:
            return ScreenEdge::bottom;
    }
}

}  // namespace

ScreenLayout ReadScreenLayout(GLFWwindow* window) {
    ScreenLayout layout;
    EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&layout));

    // The taskbar counts where it hides itself too: it slides in over the
    // edge whenever the user goes to the tray.
    APPBARDATA taskbar = {};
    taskbar.cbSize = sizeof(taskbar);
    if (SHAppBarMessage(ABM_GETTASKBARPOS, &taskbar) != 0) {
        layout.panels.push_back({RectOf(taskbar.rc), EdgeOf(taskbar.uEdge)});
    }

    if (GLFWmonitor* primary = glfwGetPrimaryMonitor()) {
        float scaleY = 1.0f;
        glfwGetMonitorContentScale(primary, &layout.scale, &scaleY);
    }

    if (window != nullptr) {
        NOTIFYICONIDENTIFIER icon = {};
        icon.cbSize = sizeof(icon);
        icon.hWnd = glfwGetWin32Window(window);
        icon.uID = trayIconId;
        RECT place = {};
        if (SUCCEEDED(Shell_NotifyIconGetRect(&icon, &place)) && place.right > place.left) {
            layout.trayIcon = RectOf(place);
        }
    }
    return layout;
}
