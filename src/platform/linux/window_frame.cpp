// X11: the window's _NET_FRAME_EXTENTS property (left, right, top, bottom),
// read as it stands; a window manager sets it when it frames the window.
#include "platform/window_frame.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

// GLFW's X11 access; its own header also wants the XRandR headers.
extern "C" Display* glfwGetX11Display();
extern "C" Window glfwGetX11Window(GLFWwindow* window);

WindowFrame GetWindowFrame(GLFWwindow* window) {
    WindowFrame frame;
    Display* display = glfwGetX11Display();
    if (display == nullptr || window == nullptr) return frame;
    const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", True);
    if (extents == None) return frame;  // no window manager has published one
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, glfwGetX11Window(window), extents, 0, 4, False,
                                          XA_CARDINAL, &type, &format, &count, &after, &data);
    if (status == Success && type == XA_CARDINAL && format == 32 && count == 4) {
        // Format 32 comes as longs, whatever their size.
        const long* values = reinterpret_cast<const long*>(data);
        frame.top = static_cast<int>(values[2]);
        frame.bottom = static_cast<int>(values[3]);
    }
    if (data != nullptr) XFree(data);
    return frame;
}
