#include "platform/system.h"

// Here the native handle is the GLFW window itself; the window calls of the
// layer reach X11 through GLFW's native access.
HWND GetNativeWindow(GLFWwindow* window) {
    return reinterpret_cast<HWND>(window);
}
