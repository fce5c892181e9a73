// The layer's window operations on X11, for the other parts of the layer.
// HWND is the GLFWwindow* (see platform/native_window.h); these run on the
// user-interface thread, which owns the window.
#pragma once

#include <cstdint>
#include <string>

#include "platform/linux/win_types.h"

// WM_SETICON: sets the icon of the given kind, returns the previous one.
HICON SetWindowIconOfKind(HWND window, WPARAM kind, HICON icon);

// Puts the window's extended style back on the X window; window managers
// drop its state when a window is unmapped. Nothing for a window without one.
void ReapplyExtendedStyle(HWND window);

// The window's title as the window manager shows it (UTF-8).
std::string WindowTitle(HWND window);
// The X window id.
uint32_t X11WindowId(HWND window);
