// Windows' drivers take the changed part of each present themselves, so
// frames always go through the swapchain.
#include "platform/window_pixels.h"

std::unique_ptr<WindowPixels> OpenWindowPixels(GLFWwindow*) {
    return nullptr;
}
