// The frame loop's dispatch of platform events: what the platform layer's own
// threads have queued for the user-interface thread (a tray icon's click, a
// tray menu's command, a hotkey, a wake from sleep, a request to end) runs
// here, on the user-interface thread. The frame loop calls this right after
// glfwPollEvents and glfwWaitEvents. On Windows, GLFW's own message loop
// delivers those events to the thread's hooks and this does nothing.
#pragma once

void DispatchPlatformMessages();
