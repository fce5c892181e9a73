// The window's kind as the desktop treats it, and its icon.
//
// A tool window has no taskbar button (and no pager entry); a normal window
// has one. Windows: WS_EX_TOOLWINDOW as the window's whole extended style, or
// none; the shell adds or drops the taskbar button only as a hidden window is
// shown, which is why RestyleWindow hides and shows. Linux (X11, EWMH):
// _NET_WM_WINDOW_TYPE_UTILITY with _NET_WM_STATE_SKIP_TASKBAR and
// _NET_WM_STATE_SKIP_PAGER, or _NET_WM_WINDOW_TYPE_NORMAL without them;
// window managers drop a window's state when it is unmapped, so the layer
// writes it again before every show it makes.
// The window icon is the program's icon from its resources, 64 pixels for the
// big icon and 32 for the small ones (WM_SETICON on Windows, glfwSetWindowIcon
// on Linux). Everything here runs on the user-interface thread.
#pragma once

struct GLFWwindow;

enum class WindowKind { normal, tool };

// Hides the window, gives it the kind and shows it again with the focus. The
// focus events of the hide and the show reach the window's callbacks before
// this returns (on Linux it waits, at most about a second each, for the
// window manager).
void RestyleWindow(GLFWwindow* window, WindowKind kind);
// Gives a shown window the kind in place: at once on Linux; on Windows the
// taskbar button follows at the window's next show.
void SetWindowKind(GLFWwindow* window, WindowKind kind);
// The program's icon on the window's title bar and taskbar button; the
// images live as long as the program.
void SetProgramWindowIcon(GLFWwindow* window);
