// The screen's layout on X11: the monitors and their work areas as GLFW
// reads them (XRandR, _NET_WORKAREA), the panels from the struts of the dock
// windows that the window manager lists.
#include "platform/screen_layout.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <vector>

// GLFW's X11 access; its own header also wants the XRandR headers.
extern "C" Display* glfwGetX11Display();

namespace {

int IgnoreXError(Display*, XErrorEvent*) {
    return 0;
}

// A property's 32-bit values (which Xlib hands over as longs); empty when the
// window has none of that type.
std::vector<long> Longs(Display* display, Window window, Atom property, Atom type, long most) {
    std::vector<long> values;
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, most, False, type, &actualType, &format,
                           &count, &after, &data) == Success &&
        data != nullptr) {
        if (actualType == type && format == 32) {
            const long* longs = reinterpret_cast<const long*>(data);
            values.assign(longs, longs + count);
        }
        XFree(data);
    }
    return values;
}

bool IsDock(Display* display, Window window) {
    const Atom dock = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DOCK", False);
    for (long type :
         Longs(display, window, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 16)) {
        if (static_cast<Atom>(type) == dock) return true;
    }
    return false;
}

// The strips a dock reserves: left, right, top, bottom widths, each with its
// start and end along the edge (the whole edge for a plain _NET_WM_STRUT).
void AddStruts(std::vector<ScreenPanel>& panels, Display* display, Window window, int rootWidth,
               int rootHeight) {
    std::vector<long> strut = Longs(
        display, window, XInternAtom(display, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 12);
    if (strut.size() != 12) {
        strut =
            Longs(display, window, XInternAtom(display, "_NET_WM_STRUT", False), XA_CARDINAL, 4);
        if (strut.size() != 4) return;
        strut.insert(strut.end(),
                     {0, rootHeight - 1, 0, rootHeight - 1, 0, rootWidth - 1, 0, rootWidth - 1});
    }
    const auto span = [](long start, long end) { return static_cast<int>(end - start + 1); };
    const int left = static_cast<int>(strut[0]), right = static_cast<int>(strut[1]);
    const int top = static_cast<int>(strut[2]), bottom = static_cast<int>(strut[3]);
    if (left > 0) {
        panels.push_back(
            {{0, static_cast<int>(strut[4]), left, span(strut[4], strut[5])}, ScreenEdge::left});
    }
    if (right > 0) {
        panels.push_back(
            {{rootWidth - right, static_cast<int>(strut[6]), right, span(strut[6], strut[7])},
             ScreenEdge::right});
    }
    if (top > 0) {
        panels.push_back(
            {{static_cast<int>(strut[8]), 0, span(strut[8], strut[9]), top}, ScreenEdge::top});
    }
    if (bottom > 0) {
        panels.push_back(
            {{static_cast<int>(strut[10]), rootHeight - bottom, span(strut[10], strut[11]), bottom},
             ScreenEdge::bottom});
    }
}

}  // namespace

ScreenLayout ReadScreenLayout(GLFWwindow*) {
    ScreenLayout layout;
    int count = 0;
    GLFWmonitor** monitors = glfwGetMonitors(&count);
    GLFWmonitor* primary = glfwGetPrimaryMonitor();
    for (int i = 0; i < count; ++i) {
        ScreenMonitor monitor;
        glfwGetMonitorPos(monitors[i], &monitor.bounds.x, &monitor.bounds.y);
        if (const GLFWvidmode* mode = glfwGetVideoMode(monitors[i])) {
            monitor.bounds.width = mode->width;
            monitor.bounds.height = mode->height;
        }
        glfwGetMonitorWorkarea(monitors[i], &monitor.workArea.x, &monitor.workArea.y,
                               &monitor.workArea.width, &monitor.workArea.height);
        monitor.primary = monitors[i] == primary;
        layout.monitors.push_back(monitor);
    }
    if (primary != nullptr) {
        float scaleY = 1.0f;
        glfwGetMonitorContentScale(primary, &layout.scale, &scaleY);
    }

    Display* display = glfwGetX11Display();
    if (display == nullptr) return layout;
    const Window root = DefaultRootWindow(display);
    const int rootWidth = DisplayWidth(display, DefaultScreen(display));
    const int rootHeight = DisplayHeight(display, DefaultScreen(display));
    // A listed window may be gone by the time it is read.
    XSync(display, False);
    const XErrorHandler previous = XSetErrorHandler(IgnoreXError);
    for (long window :
         Longs(display, root, XInternAtom(display, "_NET_CLIENT_LIST", False), XA_WINDOW, 4096)) {
        const Window xid = static_cast<Window>(window);
        if (IsDock(display, xid)) AddStruts(layout.panels, display, xid, rootWidth, rootHeight);
    }
    XSync(display, False);
    XSetErrorHandler(previous);
    return layout;
}
