// GetNativeWindow: the Win32 window behind the GLFW window (glfwGetWin32Window).
#include "platform/system.h"

#define GLFW_EXPOSE_NATIVE_WIN32
#include <GLFW/glfw3.h>
#include <GLFW/glfw3native.h>

HWND GetNativeWindow(GLFWwindow* window) {
    return glfwGetWin32Window(window);
}
