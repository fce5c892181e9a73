/*
 * Queries windows on the X server, and sends the window manager the messages a taskbar would, over
 * its own connection. Queries read the server afresh on each call and give an empty or false
 * answer when there is nothing to read, so they can be polled. Waits go through WaitUntil, which
 * runs the caller's pump or sleeps on the connection between checks. Activation, close and
 * withdrawal return once flushed; a caller learns their effect by polling a query or making a
 * round trip, whose answer arrives in this connection's event queue.
 */
#include "window_probe.h"

#include <poll.h>

#include <cstdlib>
#include <stdexcept>

#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto roundTripTimeout = std::chrono::seconds(5);
constexpr long iconicState = 3;

// Xlib's default handler ends the process on a protocol error. With this one, a query on a window
// destroyed meanwhile just returns its failure status. The handler is process-wide, so it covers
// other Xlib connections in the process too.
int IgnoreXError(Display*, XErrorEvent*) {
    return 0;
}

// The root window's structure events come with the ping replies; they are of
// no use here.
Bool IsStructureEvent(Display*, XEvent* event, XPointer) {
    switch (event->type) {
        case CreateNotify:
        case DestroyNotify:
        case MapNotify:
        case UnmapNotify:
        case ReparentNotify:
        case ConfigureNotify:
        case GravityNotify:
        case CirculateNotify:
            return True;
        default:
            return False;
    }
}

// Takes out matching events only: ClientMessage and PropertyNotify stay queued, as the two round
// trips look for them there.
void DropStructureEvents(Display* display) {
    XEvent event;
    while (XCheckIfEvent(display, &event, IsStructureEvent, nullptr)) {
    }
}

// Between two checks: sleeps on the connection, so that a change wakes it.
void WaitOnConnection(Display* display, std::chrono::milliseconds slice) {
    // This also reads what has already arrived and flushes pending requests. Unread bytes would
    // make the poll return at once, and unsent requests would get no answer.
    DropStructureEvents(display);
    pollfd connection = {ConnectionNumber(display), POLLIN, 0};
    // The result doesn't matter, as the caller rechecks after a change, a timeout or a signal
    // alike. The time limit is needed because many changes, such as a property set on the tested
    // window, send this connection no event.
    poll(&connection, 1, static_cast<int>(slice.count()));
}

}  // namespace

WindowProbe::WindowProbe() {
    display = XOpenDisplay(nullptr);
    if (display == nullptr) throw std::runtime_error("no X display");
    root = DefaultRootWindow(display);
    // A window that has gone is no failure of the probe.
    XSetErrorHandler(IgnoreXError);
    // Pings come back to the root window.
    XSelectInput(display, root, SubstructureNotifyMask);
}

WindowProbe::~WindowProbe() {
    for (Window window : ownWindows) XDestroyWindow(display, window);
    XCloseDisplay(display);
}

Atom WindowProbe::AtomOf(const char* name) {
    // False creates an atom that doesn't exist yet, so a property nobody has set is looked up
    // normally and found absent.
    return XInternAtom(display, name, False);
}

bool WindowProbe::IsMapped(Window window) {
    XWindowAttributes attributes = {};
    // A failed call returns 0, so a window that has gone counts as not mapped.
    return XGetWindowAttributes(display, window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

bool WindowProbe::IsIconic(Window window) {
    // The property's type is an atom of the same name, hence wmState passed twice below.
    const Atom wmState = AtomOf("WM_STATE");
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long state = 0;
    if (XGetWindowProperty(display, window, wmState, 0, 2, False, wmState, &type, &format, &count,
                           &after, &data) == Success &&
        data != nullptr) {
        // Without the property, as on a withdrawn window, state stays 0 and the answer is false.
        if (count >= 1) state = reinterpret_cast<long*>(data)[0];
        XFree(data);
    }
    return state == iconicState;
}

bool WindowProbe::HasFocus(Window window) {
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    return focus == window;
}

// Reads at most 64 atoms. A missing property, or one of another type, leaves count at 0 and the
// result empty.
std::vector<std::string> WindowProbe::Atoms(Window window, const char* property) {
    std::vector<std::string> names;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, AtomOf(property), 0, 64, False, XA_ATOM, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr) {
        const Atom* atoms = reinterpret_cast<Atom*>(data);
        for (unsigned long i = 0; i < count; ++i) {
            char* name = XGetAtomName(display, atoms[i]);
            if (name != nullptr) {
                names.emplace_back(name);
                XFree(name);
            }
        }
        XFree(data);
    }
    return names;
}

bool WindowProbe::HasAtom(Window window, const char* property, const char* atom) {
    for (const std::string& name : Atoms(window, property)) {
        if (name == atom) return true;
    }
    return false;
}

std::vector<long> WindowProbe::Cardinals(Window window, const char* property) {
    std::vector<long> values;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, AtomOf(property), 0, 64, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) == Success &&
        data != nullptr) {
        const long* cardinals = reinterpret_cast<long*>(data);  // format 32 comes as longs
        values.assign(cardinals, cardinals + count);
        XFree(data);
    }
    return values;
}

std::vector<WindowIcon> WindowProbe::Icons(Window window) {
    std::vector<WindowIcon> icons;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, AtomOf("_NET_WM_ICON"), 0, 1 << 20, False, XA_CARDINAL,
                           &type, &format, &count, &after, &data) != Success ||
        data == nullptr) {
        return icons;
    }
    // Format 32 comes as longs: width, height, then the pixels, per image.
    const long* values = reinterpret_cast<long*>(data);
    // A header needs two values. For 2, 1, a, b, 1, 1, c the first image takes a and b and leaves
    // i at 4; the second takes c and leaves i at 7, where the loop ends. If the data stops early,
    // the last image has fewer pixels than width times height.
    for (unsigned long i = 0; i + 2 <= count;) {
        WindowIcon icon;
        icon.width = static_cast<int>(values[i]);
        icon.height = static_cast<int>(values[i + 1]);
        const unsigned long size = static_cast<unsigned long>(icon.width) * icon.height;
        i += 2;
        for (unsigned long j = 0; j < size && i < count; ++j, ++i) {
            // A long may be 64 bits wide; the cast keeps the low 32, which hold the pixel.
            icon.pixels.push_back(static_cast<uint32_t>(values[i]));
        }
        icons.push_back(std::move(icon));
    }
    XFree(data);
    return icons;
}

bool WindowProbe::WaitUntil(const std::function<bool()>& condition,
                            std::chrono::milliseconds timeout, const Pump& pump) {
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        // Checked before the deadline, so a zero timeout still gets one check, and a condition met
        // during the last wait still counts.
        if (condition()) return true;
        if (Clock::now() >= deadline) return false;
        if (pump) {
            DropStructureEvents(display);
            // Nothing sleeps on this path: the pump must do its own short wait, or the loop spins.
            pump();
        } else {
            WaitOnConnection(display, std::chrono::milliseconds(20));
        }
    }
}

// Returns None when the time runs out. It waits without a pump, so a program in this process would
// not handle its events meanwhile.
Window WindowProbe::WaitForWindowOf(int pid, std::chrono::milliseconds timeout) {
    Window found = None;
    WaitUntil(
        [&] {
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display, root, AtomOf("_NET_CLIENT_LIST"), 0, 1024, False,
                                   XA_WINDOW, &type, &format, &count, &after, &data) != Success ||
                data == nullptr) {
                return false;
            }
            const Window* clients = reinterpret_cast<Window*>(data);
            for (unsigned long i = 0; i < count && found == None; ++i) {
                unsigned char* pidData = nullptr;
                // Kept apart from count, which still bounds the loop over the clients.
                unsigned long pidCount = 0;
                if (XGetWindowProperty(display, clients[i], AtomOf("_NET_WM_PID"), 0, 1, False,
                                       XA_CARDINAL, &type, &format, &pidCount, &after,
                                       &pidData) == Success &&
                    pidData != nullptr) {
                    if (pidCount == 1 && reinterpret_cast<long*>(pidData)[0] == pid) {
                        found = clients[i];
                    }
                    XFree(pidData);
                }
            }
            XFree(data);
            return found != None;
        },
        timeout);
    return found;
}

Window WindowProbe::OpenOtherWindow(const Pump& pump) {
    const Window other = XCreateSimpleWindow(display, root, 100, 100, 200, 100, 0, 0, 0xffffff);
    ownWindows.push_back(other);
    XStoreName(display, other, "Another program");
    XMapWindow(display, other);
    XFlush(display);
    // The window is mapped before activation is requested, so that the window manager has a window
    // to focus. Neither wait's result is reported: a caller that depends on the focus must check
    // HasFocus.
    WaitUntil([&] { return IsMapped(other); }, roundTripTimeout, pump);
    ActivateFromTaskbar(other);
    WaitUntil([&] { return HasFocus(other); }, roundTripTimeout, pump);
    return other;
}

void WindowProbe::ActivateFromTaskbar(Window window) {
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = AtomOf("_NET_ACTIVE_WINDOW");
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;  // from a pager or taskbar: the user's own choice
    event.xclient.data.l[1] = CurrentTime;
    // Sent to the root with these masks, the message reaches the window manager, while
    // xclient.window names the target. This connection selects SubstructureNotifyMask on the root,
    // so it receives a copy too.
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
}

void WindowProbe::RequestClose(Window window) {
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = AtomOf("_NET_CLOSE_WINDOW");
    event.xclient.format = 32;
    // Time first, then source: the reverse of the order in _NET_ACTIVE_WINDOW.
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = 2;  // from a pager or taskbar
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
}

void WindowProbe::Withdraw(Window window) {
    XWithdrawWindow(display, window, DefaultScreen(display));
    XFlush(display);
}

bool WindowProbe::ClientRoundTrip(Window window, const Pump& pump) {
    // Shared by all probes and raised per call, 0x5001 then 0x5002, so a late reply to a ping that
    // timed out isn't taken for the current one.
    static long token = 0x5000;
    const long sent = ++token;
    const Atom protocols = AtomOf("WM_PROTOCOLS");
    const Atom ping = AtomOf("_NET_WM_PING");
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(ping);
    event.xclient.data.l[1] = sent;
    event.xclient.data.l[2] = static_cast<long>(window);
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    return WaitUntil(
        [&] {
            XEvent reply;
            // Discards other client messages on the way, such as copies of this probe's own
            // requests to the root. The reply's window field isn't compared, since a client
            // answers with the root in it.
            while (XCheckTypedEvent(display, ClientMessage, &reply)) {
                if (reply.xclient.message_type == protocols &&
                    static_cast<Atom>(reply.xclient.data.l[0]) == ping &&
                    reply.xclient.data.l[1] == sent) {
                    return true;
                }
            }
            return false;
        },
        roundTripTimeout, pump);
}

bool WindowProbe::WindowManagerRoundTrip(const Pump& pump) {
    const Window window = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    // Selected before the request goes out, or the answer could come unnoticed. The window is
    // never mapped; it only gives the window manager somewhere to set the property.
    XSelectInput(display, window, PropertyChangeMask);
    const Atom extents = AtomOf("_NET_FRAME_EXTENTS");
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = AtomOf("_NET_REQUEST_FRAME_EXTENTS");
    event.xclient.format = 32;
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
    const bool answered = WaitUntil(
        [&] {
            XEvent notify;
            while (XCheckTypedWindowEvent(display, window, PropertyNotify, &notify)) {
                if (notify.xproperty.atom == extents) return true;
            }
            return false;
        },
        roundTripTimeout, pump);
    // Runs whether or not an answer came, as this window isn't in ownWindows.
    XDestroyWindow(display, window);
    XFlush(display);
    return answered;
}
