// The two window modes and the rules that make a docked window get out of the
// way: losing the focus iconifies it, and iconified it also hides, until the
// tray icon brings it back.
#include "desktop/window_behaviour.h"

#include <GLFW/glfw3.h>

#include "app/app_globals.h"
#include "platform/system.h"

bool windowIconified = false;
bool suppressFocusHide = false;

void ApplyDockedStyle(DrawData& drawData, ApplicationData& appData) {
    // Hiding below takes the focus away; that is no reason to iconify. The
    // draw callback clears the flag when the next frame begins.
    suppressFocusHide = true;
    glfwSetWindowAttrib(drawData.window, GLFW_DECORATED, appData.docked ? GLFW_FALSE : GLFW_TRUE);
    // The taskbar button comes or goes only when a hidden window is shown.
    ShowWindow(drawData.hwnd, SW_HIDE);
    SetWindowLongPtrW(drawData.hwnd, GWL_EXSTYLE, appData.docked ? WS_EX_TOOLWINDOW : 0);
    ShowWindow(drawData.hwnd, SW_SHOW);
}

void OnWindowIconify(GLFWwindow* window, int iconified) {
    // Hidden, only the tray icon brings the window back; without one it stays
    // minimised, where the taskbar can restore it.
    if (iconified == GLFW_TRUE && currentAppData->docked && TrayIconReachable()) {
        glfwHideWindow(window);
    }
    windowIconified = iconified == GLFW_TRUE;
}

void OnWindowFocus(GLFWwindow* window, int focused) {
    if (focused == GLFW_FALSE && currentAppData->docked && !suppressFocusHide) {
        glfwIconifyWindow(window);
    }
}

void InstallWindowCallbacks(DrawData& drawData) {
    glfwSetWindowIconifyCallback(drawData.window, OnWindowIconify);
    glfwSetWindowFocusCallback(drawData.window, OnWindowFocus);
    // Ending the program from outside goes the way of the close button.
    CloseWindowOnTermination(drawData.window);
}
