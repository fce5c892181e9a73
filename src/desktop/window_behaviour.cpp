// The two window modes and the rules that make a docked window get out of the
// way: losing the focus iconifies it, and iconified it also hides, until the
// tray icon brings it back.
#include "desktop/window_behaviour.h"

#include <GLFW/glfw3.h>

#include "desktop/application_data.h"

bool windowIconified = false;
bool suppressFocusHide = false;

namespace {

// A hidden window comes back only through the tray icon. Without a tray host
// to show it, a docked window therefore keeps its taskbar button and
// iconifying does not hide it, so the taskbar can still restore it.
bool HidesInTray(const ApplicationData& appData) {
    return appData.docked && TrayIconReachable();
}

LONG_PTR ExtendedStyle(const ApplicationData& appData) {
    return HidesInTray(appData) ? WS_EX_TOOLWINDOW : 0;
}

WindowCallbacks& CallbacksOf(GLFWwindow* window) {
    return *static_cast<WindowCallbacks*>(glfwGetWindowUserPointer(window));
}

// A tray host came or went while the window is up. Where this happens (not
// on Windows) the new style takes effect at once, without a hide and a show.
void OnTrayReachabilityChanged(void* context) {
    const auto& callbacks = *static_cast<const WindowCallbacks*>(context);
    SetWindowLongPtrW(callbacks.hwnd, GWL_EXSTYLE, ExtendedStyle(*callbacks.appData));
}

}  // namespace

void ApplyDockedStyle(DrawData& drawData, ApplicationData& appData, bool show) {
    // Hiding below takes the focus away; that is no reason to iconify. The
    // draw callback clears the flag when the next frame begins.
    suppressFocusHide = true;
    glfwSetWindowAttrib(drawData.window, GLFW_DECORATED, appData.docked ? GLFW_FALSE : GLFW_TRUE);
    // The taskbar button comes or goes only when a hidden window is shown.
    ShowWindow(drawData.hwnd, SW_HIDE);
    SetWindowLongPtrW(drawData.hwnd, GWL_EXSTYLE, ExtendedStyle(appData));
    if (show) ShowWindow(drawData.hwnd, SW_SHOW);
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
    if (focused == GLFW_FALSE && callbacks.appData->docked && !suppressFocusHide) {
        glfwIconifyWindow(window);
    }
}

void InstallWindowCallbacks(DrawData& drawData, ApplicationData& appData) {
    WindowCallbacks& callbacks = appData.windowCallbacks;
    callbacks = {};
    callbacks.appData = &appData;
    callbacks.hwnd = drawData.hwnd;
    glfwSetWindowUserPointer(drawData.window, &callbacks);
    callbacks.previousIconify = glfwSetWindowIconifyCallback(drawData.window, OnWindowIconify);
    callbacks.previousFocus = glfwSetWindowFocusCallback(drawData.window, OnWindowFocus);
    SetTrayReachabilityHandler(OnTrayReachabilityChanged, &callbacks);
    // Ending the program from outside goes the way of the close button.
    CloseWindowOnTermination(drawData.window);
}

void RemoveWindowCallbacks(DrawData& drawData) {
    auto* callbacks = static_cast<WindowCallbacks*>(glfwGetWindowUserPointer(drawData.window));
    if (callbacks == nullptr) return;
    SetTrayReachabilityHandler(nullptr, nullptr);
    glfwSetWindowFocusCallback(drawData.window, callbacks->previousFocus);
    glfwSetWindowIconifyCallback(drawData.window, callbacks->previousIconify);
    glfwSetWindowUserPointer(drawData.window, nullptr);
}
