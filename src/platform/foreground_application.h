// Which application's window is in front, and whether a process belongs to
// it: the process that made the window, or one started below it (browsers
// and terminals play from child processes).
//
// Windows: the foreground window's process (GetForegroundWindow and
// GetWindowThreadProcessId) and its class name; the process tree from a
// snapshot of the system's processes.
// Linux (X11): the window manager's active window (_NET_ACTIVE_WINDOW), its
// _NET_WM_PID and the class of its WM_CLASS; the process tree from /proc.
//
// Threads: the user-interface thread, which owns the window. Cannot: Wayland
// (no active window is told to clients: nothing is in front), a window whose
// client gives no process id (then only its class can name the application).
#pragma once

#include <cstdint>
#include <string>

struct GLFWwindow;

struct ForegroundApplication {
    uint32_t processId = 0;   // 0: not known
    std::string windowClass;  // empty: not known
};

// The application in front; nothing known when no window is.
ForegroundApplication ApplicationInFront(GLFWwindow* window);
// Whether process is ancestor itself or was started below it.
bool ProcessIsWithin(uint32_t process, uint32_t ancestor);
