// The docked and undocked window modes and the window callbacks.
#pragma once

#include "app/application_data.h"
#include "window/draw_data.h"

struct GLFWwindow;

extern bool windowIconified;
extern bool suppressFocusHide;

void ApplyDockedStyle(DrawData& drawData, ApplicationData& appData);
void OnWindowIconify(GLFWwindow* window, int iconified);
void OnWindowFocus(GLFWwindow* window, int focused);
// AppInit step 7: the iconify callback, then the focus callback.
void InstallWindowCallbacks(DrawData& drawData);
