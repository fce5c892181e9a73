// The native handle of the GLFW window, for the Windows-style window calls
// (ShowWindow, SetWindowLongPtrW, SendMessageW, the tray icon's owner).
#pragma once

struct GLFWwindow;

HWND GetNativeWindow(GLFWwindow* window);
