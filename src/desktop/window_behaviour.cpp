// Placeholder until this part is built.
#include "desktop/window_behaviour.h"
bool windowIconified = false;
bool suppressFocusHide = false;
void ApplyDockedStyle(DrawData&, ApplicationData&) {}
void OnWindowIconify(GLFWwindow*, int) {}
void OnWindowFocus(GLFWwindow*, int) {}
void InstallWindowCallbacks(DrawData&) {}
