// The docked and undocked window modes and the window callbacks.
#pragma once

#include <vector>

#include "platform/screen_layout.h"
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
    // What was installed before ours (the ImGui backend's focus callback):
    // each event goes on to it, so that ImGui still hears of it.
    void (*previousIconify)(GLFWwindow*, int) = nullptr;
    void (*previousFocus)(GLFWwindow*, int) = nullptr;
};

// Where a window of that size kept at (x, y) goes now: where it was while
// the top middle of it, where its title bar is taken, lies in one of the work
// areas; otherwise (its monitor is gone) moved inside the first one, the
// primary monitor's, as little as it takes. No area: where it was.
ScreenRect PlaceInsideWorkAreas(ScreenRect window, const std::vector<ScreenRect>& workAreas);

// The window style of the mode; an undocked window goes back to its kept
// place, inside the work areas there are now. The window is shown last
// unless show is false (a start in the tray keeps it hidden).
void ApplyDockedStyle(DrawData& drawData, ApplicationData& appData, bool show = true);
// A tray host came or went (TrayIconReachable changed) while the window is
// up: a docked window keeps its taskbar button only while there is none.
void FollowTrayReachability(DrawData& drawData, const ApplicationData& appData);
// As the minimise button ("-", Escape, the show-or-hide hotkey): iconifies
// the window; a docked window that hides in the tray is hidden at once
// instead, since some compositors refuse to iconify the window that has the
// focus (sway does), which would leave it standing.
void PutWindowAway(GLFWwindow* window, const ApplicationData& appData);
// At the start of a frame: a window hidden by PutWindowAway without being
// iconified counts as iconified until it is shown again. Asks the window
// system only while that is so.
void FollowShownAgain(GLFWwindow* window);
void OnWindowIconify(GLFWwindow* window, int iconified);
void OnWindowFocus(GLFWwindow* window, int focused);
// AppInit step 6: the iconify callback, then the focus callback, each in
// front of the one installed before it; and the close on termination.
void InstallWindowCallbacks(DrawData& drawData, ApplicationData& appData);
// Puts back what InstallWindowCallbacks replaced, for the window's last
// moments, when the ApplicationData may be gone.
void RemoveWindowCallbacks(DrawData& drawData);
