// The window manager's frame around the window, for the height the interface
// may take.
//
// GLFW's glfwGetWindowFrameSize on X11 asks the window manager for the frame
// of a window that is not on screen and waits for the answer, which does not
// come for a window that is being iconified or hidden; the wait can then last
// for good. This reads what the window manager last published and never
// waits.
#pragma once

struct GLFWwindow;

struct WindowFrame {
    int top = 0;
    int bottom = 0;
};

// The frame's top and bottom in screen pixels; zeros while none is known (no
// frame published yet, or an undecorated window).
WindowFrame GetWindowFrame(GLFWwindow* window);
