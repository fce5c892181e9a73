// Messages the platform layer has queued for the user-interface thread (a
// tray click, say). The frame loop calls this right after glfwPollEvents and
// glfwWaitEvents. On Windows, GLFW's own event processing delivers them and
// this does nothing.
#pragma once

void DispatchPlatformMessages();
