// What the Linux layer's other parts need of the window on X11
// (window_style.cpp); on the user-interface thread, which owns the window.
#pragma once

#include <cstdint>
#include <string>

struct GLFWwindow;

// Puts the window's kind back on the X window; window managers drop its
// state when a window is unmapped. Nothing for a window never given one.
void ReapplyWindowKind(GLFWwindow* window);

// The window's title as the window manager shows it (UTF-8).
std::string WindowTitle(GLFWwindow* window);
// The X window id.
uint32_t X11WindowId(GLFWwindow* window);
