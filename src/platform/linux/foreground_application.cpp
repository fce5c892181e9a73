// The active window's process on X11 (EWMH), and the process tree from /proc.
#include "platform/foreground_application.h"

#include <cstdio>
#include <fstream>
#include <string>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern "C" Display* glfwGetX11Display();

namespace {

// One 32-bit property value (window id or cardinal), 0 when absent.
unsigned long CardinalProperty(Display* display, Window window, const char* name, Atom type) {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom property = XInternAtom(display, name, False);
    if (XGetWindowProperty(display, window, property, 0, 1, False, type, &actualType, &format,
                           &count, &after, &data) != Success) {
        return 0;
    }
    unsigned long value = 0;
    if (data != nullptr && format == 32 && count == 1) {
        value = *reinterpret_cast<unsigned long*>(data);
    }
    if (data != nullptr) XFree(data);
    return value;
}

// The parent of a process, 0 when it has none or is gone.
uint32_t ParentOf(uint32_t process) {
    std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
    std::string text;
    std::getline(stat, text);
    // "pid (name) state ppid ...": the name may hold blanks and parentheses.
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    char state = 0;
    unsigned long parent = 0;
    if (std::sscanf(text.c_str() + close + 1, " %c %lu", &state, &parent) != 2) return 0;
    return static_cast<uint32_t>(parent);
}

}  // namespace

ForegroundApplication ApplicationInFront(GLFWwindow*) {
    ForegroundApplication front;
    Display* display = glfwGetX11Display();
    if (display == nullptr) return front;
    const Window active = static_cast<Window>(
        CardinalProperty(display, DefaultRootWindow(display), "_NET_ACTIVE_WINDOW", XA_WINDOW));
    if (active == 0) return front;
    front.processId =
        static_cast<uint32_t>(CardinalProperty(display, active, "_NET_WM_PID", XA_CARDINAL));
    XClassHint hint{};
    if (XGetClassHint(display, active, &hint) != 0) {
        if (hint.res_class != nullptr) front.windowClass = hint.res_class;
        if (hint.res_name != nullptr) XFree(hint.res_name);
        if (hint.res_class != nullptr) XFree(hint.res_class);
    }
    return front;
}

bool ProcessIsWithin(uint32_t process, uint32_t ancestor) {
    if (ancestor == 0) return false;
    // Bounded: a process tree is never this deep, a loop of stale entries might be.
    for (int depth = 0; depth < 64 && process > 1; ++depth) {
        if (process == ancestor) return true;
        process = ParentOf(process);
    }
    return process == ancestor;
}
