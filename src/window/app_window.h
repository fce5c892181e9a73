// The window host: owns the GLFW window, the Vulkan objects and the ImGui
// context for one call of Run, and calls the application's three callbacks.
#pragma once

#include <cstdint>
#include <functional>

#include "window/draw_data.h"

// The slots are destroyed in reverse order of declaration: cleanup, draw,
// prepare, init.
class AppWindow {
  public:
    std::function<void(DrawData&)> initCallback;
    // Before each frame, outside it (and once before the first font upload):
    // may set ImGui's font atlas up anew, and returns true when it did, for
    // the host to build and upload it again.
    std::function<bool(DrawData&)> prepareCallback;
    std::function<void(DrawData&)> drawCallback;
    std::function<void(DrawData&)> cleanupCallback;

    // 0 after the window was closed and everything torn down; 1 when GLFW
    // failed to initialise, the window could not be created or Vulkan is not
    // supported.
    int32_t Run();
};

void OnGlfwError(int error, const char* description);
