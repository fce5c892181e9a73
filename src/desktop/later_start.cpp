#include "desktop/later_start.h"

#include <GLFW/glfw3.h>

#include "platform/single_instance.h"
#include "window/app_window.h"

void ListenForLaterStarts(DrawData& drawData) {
    ListenForShowRequests(drawData.window, [&drawData] {
        if (!MakeReadyToDraw()) return;
        // Restored before it is shown, as a tray click does: GLFW on X11
        // waits for an iconified window to become visible once it is shown.
        glfwRestoreWindow(drawData.window);
        glfwShowWindow(drawData.window);
        glfwFocusWindow(drawData.window);
    });
}

void RemoveLaterStartListener(DrawData& drawData) {
    ListenForShowRequests(drawData.window, nullptr);
}
