// The window's kind and icon on X11 (EWMH), behind platform/window_style.h.
//
// Provides:
// - RestyleWindow: withdraws the window (unmapped, also when it was
//   iconified) and waits until the window manager has let go of it; writes
//   the kind; maps, raises and focuses it (GLFW's show and focus) and waits
//   until it has the focus, so that the focus events of the hide and the show
//   reach GLFW together, as they do on Windows, where one call hides and shows.
// - SetWindowKind: a tool window is a utility window that skips the taskbar
//   and the pager (_NET_WM_WINDOW_TYPE_UTILITY, _NET_WM_STATE_SKIP_TASKBAR,
//   _NET_WM_STATE_SKIP_PAGER); a normal one is _NET_WM_WINDOW_TYPE_NORMAL
//   without them. A managed window's _NET_WM_STATE is the window manager's,
//   which is asked; an unmanaged one's is written.
// - SetProgramWindowIcon: _NET_WM_ICON through glfwSetWindowIcon, with the
//   program's 64- and 32-pixel images.
// Window managers drop a window's state when it is unmapped, so the kind is
// written again before every show made here and before a tray click reaches
// the program (ReapplyWindowKind).
// Waiting uses an X connection of the layer's own, so that no event is taken
// from GLFW's queue; X errors from a window that is gone are ignored.
// Cannot: anything without an X display (Wayland sessions run GLFW on
// XWayland here); the waits give up after a second of a window manager's
// silence.
#include "platform/window_style.h"

#include <poll.h>

#include <chrono>
#include <map>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "platform/linux/program_resources.h"
#include "platform/linux/x11_window.h"

// GLFW's X11 access; its own header also wants the XRandR headers.
extern "C" Display* glfwGetX11Display();
extern "C" Window glfwGetX11Window(GLFWwindow* window);

namespace {

using Clock = std::chrono::steady_clock;

// Long enough for a window manager under load, short enough not to hang a
// program whose window manager never answers.
constexpr auto windowManagerWait = std::chrono::milliseconds(1000);
constexpr long withdrawnState = 0;

struct WindowRecord {
    Window xid = None;
    bool hasKind = false;
    WindowKind kind = WindowKind::normal;
};

std::map<GLFWwindow*, WindowRecord> windows;

Atom AtomOf(Display* display, const char* name) {
    return XInternAtom(display, name, False);
}

int IgnoreXError(Display*, XErrorEvent*) {
    return 0;
}

// While one lives, an X error (a window destroyed meanwhile) is dropped
// instead of ending the program, which is what Xlib does by default.
class XErrorTrap {
  public:
    explicit XErrorTrap(Display* display) : display(display) {
        XSync(display, False);
        previous = XSetErrorHandler(IgnoreXError);
    }
    ~XErrorTrap() {
        XSync(display, False);
        XSetErrorHandler(previous);
    }
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;

  private:
    Display* display;
    XErrorHandler previous = nullptr;
};

// The layer's own connection, so that waiting takes no event from GLFW's queue.
Display* WatchConnection(Display* display) {
    static Display* watch = XOpenDisplay(DisplayString(display));
    return watch;
}

// For one wait, the window's property, focus and structure changes wake the
// watch connection; outside waits it selects nothing, so that no events pile
// up for it (a docked window is moved every frame).
class WindowWatch {
  public:
    WindowWatch(Display* display, Window xid) : watch(WatchConnection(display)), xid(xid) {
        if (watch == nullptr) return;
        XSelectInput(watch, xid, PropertyChangeMask | FocusChangeMask | StructureNotifyMask);
        XSync(watch, False);
    }
    ~WindowWatch() {
        if (watch == nullptr) return;
        XErrorTrap trap(watch);
        XSelectInput(watch, xid, NoEventMask);
        XSync(watch, False);
        DropEvents();
    }
    WindowWatch(const WindowWatch&) = delete;
    WindowWatch& operator=(const WindowWatch&) = delete;

    // Until condition holds, re-checked whenever the window changes; false
    // once the window manager has had long enough.
    template <typename Condition>
    bool WaitFor(Condition condition) {
        if (watch == nullptr) return false;
        const Clock::time_point deadline = Clock::now() + windowManagerWait;
        for (;;) {
            if (condition(watch)) return true;
            if (XPending(watch) > 0) {
                DropEvents();
                continue;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return false;
            pollfd connection = {ConnectionNumber(watch), POLLIN, 0};
            poll(&connection, 1, static_cast<int>(left.count()));
        }
    }

  private:
    // They only wake the wait; the condition reads the state itself.
    void DropEvents() {
        while (XPending(watch) > 0) {
            XEvent event;
            XNextEvent(watch, &event);
        }
    }

    Display* watch;
    Window xid;
};

long WmState(Display* display, Window xid) {
    const Atom wmState = AtomOf(display, "WM_STATE");
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long state = withdrawnState;
    if (XGetWindowProperty(display, xid, wmState, 0, 2, False, wmState, &type, &format, &count,
                           &after, &data) == Success &&
        data != nullptr) {
        if (format == 32 && count >= 1) state = reinterpret_cast<long*>(data)[0];
        XFree(data);
    }
    return state;
}

bool IsManaged(Display* display, Window xid) {
    return WmState(display, xid) != withdrawnState;
}

bool IsOnScreen(Display* display, Window xid) {
    XWindowAttributes attributes = {};
    return XGetWindowAttributes(display, xid, &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

bool HasFocus(Display* display, Window xid) {
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    return focus == xid;
}

// The record of a live window; a new window at the address of a destroyed one
// starts afresh.
WindowRecord& RecordOf(GLFWwindow* window) {
    const Window xid = glfwGetX11Window(window);
    WindowRecord& record = windows[window];
    if (record.xid != xid) {
        record = WindowRecord{};
        record.xid = xid;
    }
    return record;
}

// The _NET_WM_STATE of an unmanaged window is ours to write; a managed one's
// belongs to the window manager, which is asked instead.
void SetSkipStates(Display* display, Window xid, bool skip, bool managed) {
    const Atom netWmState = AtomOf(display, "_NET_WM_STATE");
    const Atom skips[] = {AtomOf(display, "_NET_WM_STATE_SKIP_TASKBAR"),
                          AtomOf(display, "_NET_WM_STATE_SKIP_PAGER")};
    if (managed) {
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = xid;
        event.xclient.message_type = netWmState;
        event.xclient.format = 32;
        event.xclient.data.l[0] = skip ? 1 : 0;  // _NET_WM_STATE_ADD or _REMOVE
        event.xclient.data.l[1] = static_cast<long>(skips[0]);
        event.xclient.data.l[2] = static_cast<long>(skips[1]);
        event.xclient.data.l[3] = 1;  // from an application
        XSendEvent(display, DefaultRootWindow(display), False,
                   SubstructureNotifyMask | SubstructureRedirectMask, &event);
        return;
    }

    std::vector<Atom> states;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, xid, netWmState, 0, 64, False, XA_ATOM, &type, &format, &count,
                           &after, &data) == Success &&
        data != nullptr) {
        const Atom* atoms = reinterpret_cast<Atom*>(data);
        for (unsigned long i = 0; i < count; ++i) {
            if (atoms[i] != skips[0] && atoms[i] != skips[1]) states.push_back(atoms[i]);
        }
        XFree(data);
    }
    if (skip) states.insert(states.end(), std::begin(skips), std::end(skips));
    XChangeProperty(display, xid, netWmState, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(states.data()),
                    static_cast<int>(states.size()));
}

void ApplyKind(Display* display, const WindowRecord& record) {
    if (!record.hasKind) return;
    XErrorTrap trap(display);
    const bool toolWindow = record.kind == WindowKind::tool;
    const Atom type =
        AtomOf(display, toolWindow ? "_NET_WM_WINDOW_TYPE_UTILITY" : "_NET_WM_WINDOW_TYPE_NORMAL");
    XChangeProperty(display, record.xid, AtomOf(display, "_NET_WM_WINDOW_TYPE"), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&type), 1);
    SetSkipStates(display, record.xid, toolWindow, IsManaged(display, record.xid));
}

void Withdraw(Display* display, const WindowRecord& record) {
    const bool managed = IsManaged(display, record.xid);
    WindowWatch watch(display, record.xid);
    // Unmaps, and also tells the window manager when the window was iconified
    // and so unmapped already.
    XWithdrawWindow(display, record.xid, DefaultScreen(display));
    XFlush(display);
    // Until the window manager has let go of the window, it may still drop
    // what is set for the next show.
    if (managed) watch.WaitFor([&](Display* on) { return !IsManaged(on, record.xid); });
}

void ShowAndFocus(Display* display, GLFWwindow* window, const WindowRecord& record) {
    ApplyKind(display, record);
    WindowWatch watch(display, record.xid);
    // GLFW focuses a window as it shows it, unless told not to.
    glfwShowWindow(window);
    if (glfwGetWindowAttrib(window, GLFW_FOCUS_ON_SHOW) == GLFW_FALSE) glfwFocusWindow(window);
    XFlush(display);
    // Once the window has the focus, GLFW has every focus event of the hide
    // and the show queued, and handles them in one go.
    watch.WaitFor(
        [&](Display* on) { return IsOnScreen(on, record.xid) && HasFocus(on, record.xid); });
}

}  // namespace

void RestyleWindow(GLFWwindow* window, WindowKind kind) {
    Display* display = glfwGetX11Display();
    if (display == nullptr || window == nullptr) return;
    WindowRecord& record = RecordOf(window);
    Withdraw(display, record);
    record.kind = kind;
    record.hasKind = true;
    ShowAndFocus(display, window, record);
}

void SetWindowKind(GLFWwindow* window, WindowKind kind) {
    Display* display = glfwGetX11Display();
    if (display == nullptr || window == nullptr) return;
    WindowRecord& record = RecordOf(window);
    record.kind = kind;
    record.hasKind = true;
    ApplyKind(display, record);
}

void SetProgramWindowIcon(GLFWwindow* window) {
    // The window manager picks the size it needs.
    GLFWimage images[2] = {};
    int count = 0;
    for (int size : {64, 32}) {
        if (const IconImage* image = ProgramIconImage(size)) {
            images[count++] = {image->width, image->height,
                               const_cast<unsigned char*>(image->rgba)};
        }
    }
    glfwSetWindowIcon(window, count, count > 0 ? images : nullptr);
}

void ReapplyWindowKind(GLFWwindow* window) {
    Display* display = glfwGetX11Display();
    if (display == nullptr) return;
    const auto found = windows.find(window);
    if (found != windows.end()) ApplyKind(display, found->second);
}

std::string WindowTitle(GLFWwindow* window) {
    Display* display = glfwGetX11Display();
    if (display == nullptr || window == nullptr) return {};
    const Window xid = glfwGetX11Window(window);
    std::string title;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, xid, AtomOf(display, "_NET_WM_NAME"), 0, 1024, False,
                           AtomOf(display, "UTF8_STRING"), &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr) {
        if (format == 8) title.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
    }
    if (title.empty()) {
        char* name = nullptr;
        if (XFetchName(display, xid, &name) != 0 && name != nullptr) {
            title = name;
            XFree(name);
        }
    }
    return title;
}

uint32_t X11WindowId(GLFWwindow* window) {
    if (glfwGetX11Display() == nullptr || window == nullptr) return 0;
    return static_cast<uint32_t>(glfwGetX11Window(window));
}
