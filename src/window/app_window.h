// The window host: owns the GLFW window, the Vulkan objects and the ImGui
// context for one call of Run, and calls the application's three callbacks.
#pragma once

#include <cstdint>
#include <functional>

#include "window/draw_data.h"

// The slots are destroyed in reverse order of declaration: idle, cleanup,
// draw, prepare, init.
class AppWindow {
  public:
    std::function<void(DrawData&)> initCallback;
    // Before each frame, outside it (and once before the first font upload):
    // may set ImGui's font atlas up anew, and returns true when it did, for
    // the host to build and upload it again.
    std::function<bool(DrawData&)> prepareCallback;
    std::function<void(DrawData&)> drawCallback;
    std::function<void(DrawData&)> cleanupCallback;
    // Once per pass instead of the prepare and draw callbacks while nothing
    // can be drawn (started hidden, the window not shown yet): what must go
    // on without the window. May set DrawData.nextPassWithin.
    std::function<void(DrawData&)> idleCallback;

    // Started in the tray: the host does not show the window after the init
    // callback, and nothing is drawn until a callback first shows it.
    bool startHidden = false;

    // 0 after the window was closed and everything torn down; 1 when GLFW
    // failed to initialise, the window could not be created or Vulkan is not
    // supported.
    int32_t Run();
};

void OnGlfwError(int error, const char* description);

// For a show of a window started hidden (Run's startHidden), before it:
// makes what draws it now, while it is still hidden, so that it draws its
// first frame as soon as it is mapped. False, with the line printed, when no
// driver can draw to windows: the window should then stay hidden, and a
// later show tries again. True at once when the window can be drawn already
// or no host runs. User-interface thread, between frames. A show that does
// not call this still works: the host notices the window shown and makes
// them then.
bool MakeReadyToDraw();
