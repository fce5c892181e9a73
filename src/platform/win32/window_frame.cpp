// Windows: GLFW computes the frame from the window's styles, without waiting.
#include "platform/window_frame.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

WindowFrame GetWindowFrame(GLFWwindow* window) {
    WindowFrame frame;
    int left = 0, right = 0;
    glfwGetWindowFrameSize(window, &left, &frame.top, &right, &frame.bottom);
    return frame;
}
