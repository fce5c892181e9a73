// CloseWindowOnTermination on Windows: nothing to install. Windows asks a
// windowed program to end with WM_CLOSE, which GLFW already turns into the
// window's close flag.
#include "platform/termination.h"
#include "platform/win32/win32_system.h"

void CloseWindowOnTermination(GLFWwindow*) {}

// The desktop does not go away under a running program.
void OnDisplayLoss(void (*)(void*), void*) {}
