// The docked and undocked window modes and the window callbacks.
#pragma once

#include "platform/system.h"
#include "window/draw_data.h"

class ApplicationData;
struct GLFWwindow;

extern bool windowIconified;
extern bool suppressFocusHide;

// What the window callbacks act on. GLFW hands a callback only its window, so
// from InstallWindowCallbacks to RemoveWindowCallbacks this record is the
// window's user pointer; the ApplicationData holds it.
struct WindowCallbacks {
    ApplicationData* appData = nullptr;
    HWND hwnd = nullptr;
    // What was installed before ours (the ImGui backend's focus callback):
    // each event goes on to it, so that ImGui still hears of it.
    void (*previousIconify)(GLFWwindow*, int) = nullptr;
    void (*previousFocus)(GLFWwindow*, int) = nullptr;
};

// The docked or undocked style, as the flag says; the window is shown last
// unless show is false (a start in the tray keeps it hidden).
void ApplyDockedStyle(DrawData& drawData, ApplicationData& appData, bool show = true);
void OnWindowIconify(GLFWwindow* window, int iconified);
void OnWindowFocus(GLFWwindow* window, int focused);
// AppInit step 6: the iconify callback, then the focus callback, each in
// front of the one installed before it; and the tray's reachability handler.
void InstallWindowCallbacks(DrawData& drawData, ApplicationData& appData);
// Puts back what InstallWindowCallbacks replaced, for the window's last
// moments, when the ApplicationData may be gone.
void RemoveWindowCallbacks(DrawData& drawData);
