// The two window modes and the rules that make a docked window get out of the
// way: losing the focus iconifies it, and iconified it also hides, until the
// tray icon brings it back.
#include "desktop/window_behaviour.h"

#include <algorithm>

#include <GLFW/glfw3.h>

#include "desktop/application_data.h"
#include "platform/termination.h"
#include "platform/tray_icon.h"
#include "platform/window_style.h"

bool windowIconified = false;
bool suppressFocusHide = false;

namespace {

// Hidden by PutWindowAway, where the window manager may not have iconified it.
bool hiddenUnasked = false;
// Shown again after PutWindowAway and not focused since: the focus it lost
// when it was hidden may reach us only now, and is no reason to hide it.
bool focusOutStale = false;

// A hidden window comes back only through the tray icon. Without a tray host
// to show it, a docked window therefore keeps its taskbar button and
// iconifying does not hide it, so the taskbar can still restore it.
bool HidesInTray(const ApplicationData& appData) {
    return appData.docked && TrayIconReachable();
}

WindowKind KindOf(const ApplicationData& appData) {
    return HidesInTray(appData) ? WindowKind::tool : WindowKind::normal;
}

WindowCallbacks& CallbacksOf(GLFWwindow* window) {
    return *static_cast<WindowCallbacks*>(glfwGetWindowUserPointer(window));
}

std::vector<ScreenRect> WorkAreas() {
    std::vector<ScreenRect> areas;
    int count = 0;
    GLFWmonitor** monitors = glfwGetMonitors(&count);
    GLFWmonitor* primary = glfwGetPrimaryMonitor();
    for (int i = 0; i < count; ++i) {
        ScreenRect area;
        glfwGetMonitorWorkarea(monitors[i], &area.x, &area.y, &area.width, &area.height);
        if (area.width <= 0 || area.height <= 0) continue;
        areas.insert(monitors[i] == primary ? areas.begin() : areas.end(), area);
    }
    return areas;
}

void PlaceUndockedWindow(DrawData& drawData, const ApplicationData& appData) {
    if (appData.docked || !appData.windowPlaceKept) return;
    ScreenRect window = {appData.windowX, appData.windowY, 0, 0};
    glfwGetWindowSize(drawData.window, &window.width, &window.height);
    const ScreenRect place = PlaceInsideWorkAreas(window, WorkAreas());
    glfwSetWindowPos(drawData.window, place.x, place.y);
}

}  // namespace

ScreenRect PlaceInsideWorkAreas(ScreenRect window, const std::vector<ScreenRect>& workAreas) {
    const int topMiddle = window.x + window.width / 2;
    for (const ScreenRect& area : workAreas) {
        if (topMiddle >= area.x && topMiddle < area.x + area.width && window.y >= area.y &&
            window.y < area.y + area.height) {
            return window;
        }
    }
    if (workAreas.empty()) return window;
    const ScreenRect& primary = workAreas.front();
    // Too wide or too tall for it: its top left corner inside.
    window.x = std::max(primary.x, std::min(window.x, primary.x + primary.width - window.width));
    window.y = std::max(primary.y, std::min(window.y, primary.y + primary.height - window.height));
    return window;
}

void FollowTrayReachability(DrawData& drawData, const ApplicationData& appData) {
    // Where this happens (not on Windows) the kind takes effect at once,
    // without a hide and a show.
    SetWindowKind(drawData.window, KindOf(appData));
}

void ApplyDockedStyle(DrawData& drawData, ApplicationData& appData, bool show) {
    // Hiding below takes the focus away; that is no reason to iconify. The
    // draw callback clears the flag when the next frame begins.
    suppressFocusHide = true;
    glfwSetWindowAttrib(drawData.window, GLFW_DECORATED, appData.docked ? GLFW_FALSE : GLFW_TRUE);
    PlaceUndockedWindow(drawData, appData);
    if (show) {
        // Hidden, given its kind, shown again with the focus.
        RestyleWindow(drawData.window, KindOf(appData));
    } else {
        // Still hidden: the kind takes effect when it is first shown.
        SetWindowKind(drawData.window, KindOf(appData));
    }
}

void PutWindowAway(GLFWwindow* window, const ApplicationData& appData) {
    if (!HidesInTray(appData)) {
        glfwIconifyWindow(window);
        return;
    }
    // Hidden at once instead of iconified first: some compositors (sway)
    // refuse to iconify the window that has the focus, and it would stay.
    // Set first, since the hide takes the focus away.
    windowIconified = true;
    hiddenUnasked = true;
    glfwHideWindow(window);
}

void FollowShownAgain(GLFWwindow* window) {
    if (!hiddenUnasked || glfwGetWindowAttrib(window, GLFW_VISIBLE) != GLFW_TRUE) return;
    hiddenUnasked = false;
    focusOutStale = true;
    if (glfwGetWindowAttrib(window, GLFW_ICONIFIED) != GLFW_TRUE) windowIconified = false;
}

void OnWindowIconify(GLFWwindow* window, int iconified) {
    const WindowCallbacks& callbacks = CallbacksOf(window);
    if (callbacks.previousIconify != nullptr) callbacks.previousIconify(window, iconified);
    if (iconified == GLFW_TRUE && HidesInTray(*callbacks.appData)) glfwHideWindow(window);
    windowIconified = iconified == GLFW_TRUE;
}

void OnWindowFocus(GLFWwindow* window, int focused) {
    const WindowCallbacks& callbacks = CallbacksOf(window);
    if (callbacks.previousFocus != nullptr) callbacks.previousFocus(window, focused);
    if (focused == GLFW_TRUE) {
        focusOutStale = false;
        return;
    }
    // A window put away already has nothing more to do.
    if (callbacks.appData->docked && !suppressFocusHide && !windowIconified && !focusOutStale) {
        glfwIconifyWindow(window);
    }
}

void InstallWindowCallbacks(DrawData& drawData, ApplicationData& appData) {
    WindowCallbacks& callbacks = appData.windowCallbacks;
    callbacks = {};
    callbacks.appData = &appData;
    glfwSetWindowUserPointer(drawData.window, &callbacks);
    callbacks.previousIconify = glfwSetWindowIconifyCallback(drawData.window, OnWindowIconify);
    callbacks.previousFocus = glfwSetWindowFocusCallback(drawData.window, OnWindowFocus);
    // Ending the program from outside goes the way of the close button.
    CloseWindowOnTermination(drawData.window);
}

void RemoveWindowCallbacks(DrawData& drawData) {
    auto* callbacks = static_cast<WindowCallbacks*>(glfwGetWindowUserPointer(drawData.window));
    if (callbacks == nullptr) return;
    glfwSetWindowFocusCallback(drawData.window, callbacks->previousFocus);
    glfwSetWindowIconifyCallback(drawData.window, callbacks->previousIconify);
    glfwSetWindowUserPointer(drawData.window, nullptr);
}
