// What the end-to-end tests do to a running program's window from outside,
// as the X server and the window manager see it:
//   x11_window frames WINDOW COUNT SECONDS   waits until COUNT frames have been
//                                            drawn into WINDOW (X Damage)
//   x11_window still WINDOW SECONDS TIMEOUT  waits until SECONDS have passed
//                                            without a frame drawn into WINDOW
//   x11_window cover WINDOW                  lays another window over WINDOW
//                                            and takes it away again, as a
//                                            passing menu or tooltip does, and
//                                            waits for the frame drawn after
//   x11_window activate WINDOW               asks the window manager to
//                                            activate WINDOW, as a taskbar
//                                            does, and waits for the frame
//                                            drawn into it after that
//   x11_window close WINDOW                  asks the window manager to close
//                                            WINDOW, as a taskbar does
//   x11_window requests WINDOW SECONDS       prints how many requests the
//                                            client that made WINDOW sent
//                                            over SECONDS (X Record)
//   x11_window puts WINDOW SECONDS           prints how many images the
//                                            client that made WINDOW put over
//                                            SECONDS, and the largest one's
//                                            area in pixels (X Record)
//   x11_window ping WINDOW SECONDS           sends WINDOW's client one
//                                            _NET_WM_PING after another for
//                                            SECONDS and prints how many it
//                                            answered and the longest round
//                                            trip in milliseconds: how long
//                                            the window did not answer
// Exits 0 on success, 1 on a timeout or an X failure, 2 on bad arguments.
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/record.h>

namespace {

using Clock = std::chrono::steady_clock;

// Counts what is drawn into a window: X Damage reports each drawing once the
// damage before it has been taken away.
class DamageWatch {
  public:
    DamageWatch(Display* display, Window window) : display(display) {
        int errorBase = 0;
        if (!XDamageQueryExtension(display, &eventBase, &errorBase)) {
            std::fprintf(stderr, "x11_window: no X Damage extension\n");
            return;
        }
        damage = XDamageCreate(display, window, XDamageReportNonEmpty);
        XFlush(display);
    }
    ~DamageWatch() {
        if (damage != None) XDamageDestroy(display, damage);
    }
    DamageWatch(const DamageWatch&) = delete;
    DamageWatch& operator=(const DamageWatch&) = delete;

    bool Ready() const { return damage != None; }

    // The drawings reported so far; each one's damage is taken away, so the
    // next drawing reports again.
    int TakeFrames() {
        int frames = 0;
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != eventBase + XDamageNotify) continue;
            XDamageSubtract(display, damage, None, None);
            frames++;
        }
        return frames;
    }

    // Waits for the connection to have something to read, at most left.
    void Wait(std::chrono::milliseconds left) {
        pollfd connection = {ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, static_cast<int>(std::max<long long>(left.count(), 1)));
    }

  private:
    Display* display;
    int eventBase = 0;
    Damage damage = None;
};

// Whatever it took to bring a window's picture back, only the frame it draws
// shows it: the seconds a still window waits for none prove nothing.
constexpr int redrawSeconds = 20;

int WaitForFrames(DamageWatch& watch, int count, int seconds) {
    if (!watch.Ready()) return 1;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(seconds);
    int frames = 0;
    for (;;) {
        frames += watch.TakeFrames();
        if (frames >= count) return 0;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            std::fprintf(stderr, "x11_window: %d of %d frames within %d s\n", frames, count,
                         seconds);
            return 1;
        }
        watch.Wait(left);
    }
}

int WaitForFrames(Display* display, Window window, int count, int seconds) {
    DamageWatch watch(display, window);
    return WaitForFrames(watch, count, seconds);
}

int WaitUntilStill(Display* display, Window window, int seconds, int timeoutSeconds) {
    DamageWatch watch(display, window);
    if (!watch.Ready()) return 1;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
    Clock::time_point lastFrame = Clock::now();
    int frames = 0;
    for (;;) {
        if (const int drawn = watch.TakeFrames(); drawn > 0) {
            lastFrame = Clock::now();
            frames += drawn;
        }
        const Clock::time_point stillUntil = lastFrame + std::chrono::seconds(seconds);
        if (Clock::now() >= stillUntil) return 0;
        if (Clock::now() >= deadline) {
            std::fprintf(stderr, "x11_window: %d frames, never %d s without one, within %d s\n",
                         frames, seconds, timeoutSeconds);
            return 1;
        }
        watch.Wait(std::chrono::duration_cast<std::chrono::milliseconds>(
            std::min(stillUntil, deadline) - Clock::now()));
    }
}

// The X server keeps no copy of what a covered window showed: the window is
// exposed when the cover goes, and must draw itself again.
int CoverAndUncover(Display* display, Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return 1;
    Window child = None;
    int x = 0, y = 0;
    XTranslateCoordinates(display, window, attributes.root, 0, 0, &x, &y, &child);
    XSetWindowAttributes cover = {};
    cover.override_redirect = True;
    cover.background_pixel = WhitePixel(display, DefaultScreen(display));
    const Window over =
        XCreateWindow(display, attributes.root, x, y, static_cast<unsigned>(attributes.width),
                      static_cast<unsigned>(attributes.height), 0, CopyFromParent, InputOutput,
                      CopyFromParent, CWOverrideRedirect | CWBackPixel, &cover);
    XSelectInput(display, over, ExposureMask);
    XMapRaised(display, over);
    // Shown once the server has painted it.
    for (XEvent event;
         XWindowEvent(display, over, ExposureMask, &event), event.xexpose.count > 0;) {
    }
    // Watched from before the cover goes, so that no frame drawn after is missed.
    DamageWatch watch(display, window);
    XDestroyWindow(display, over);
    XSync(display, False);
    return WaitForFrames(watch, 1, redrawSeconds);
}

// Restores an iconified window too. A window the window manager keeps
// unmapped is not drawn into (X Damage reports nothing there), so the frame
// counted is one that reached the screen.
int Activate(Display* display, Window window) {
    DamageWatch watch(display, window);
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;  // from a pager or taskbar
    event.xclient.data.l[1] = CurrentTime;
    const Window root = DefaultRootWindow(display);
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(display, False);
    return WaitForFrames(watch, 1, redrawSeconds);
}

int RequestClose(Display* display, Window window) {
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_CLOSE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = 2;  // from a pager or taskbar
    const Window root = DefaultRootWindow(display);
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(display, False);
    return 0;
}

void CountRequest(XPointer closure, XRecordInterceptData* data) {
    if (data->category == XRecordFromClient) ++*reinterpret_cast<long*>(closure);
    XRecordFreeData(data);
}

// The PutImage requests seen: how many, and the largest area of one.
struct Puts {
    long count = 0;
    long largestArea = 0;
};

constexpr uint8_t putImageOpcode = 72;

void CountPut(XPointer closure, XRecordInterceptData* data) {
    // PutImage: opcode, format, length, drawable, gc, then width and height
    // as 16-bit values in the client's byte order, which is ours. A request
    // longer than the core limit has a length of 0 followed by its 32-bit
    // length (BIG-REQUESTS), which moves the rest on by four bytes.
    if (data->category == XRecordFromClient && data->data_len * 4 >= 20 &&
        data->data[0] == putImageOpcode) {
        uint16_t length = 0, width = 0, height = 0;
        std::memcpy(&length, data->data + 2, sizeof length);
        const size_t shift = length == 0 ? 4 : 0;
        std::memcpy(&width, data->data + 12 + shift, sizeof width);
        std::memcpy(&height, data->data + 14 + shift, sizeof height);
        Puts& puts = *reinterpret_cast<Puts*>(closure);
        ++puts.count;
        puts.largestArea = std::max(puts.largestArea, static_cast<long>(width) * height);
    }
    XRecordFreeData(data);
}

// Records the window's client for seconds, handing each request to take.
// Every request of the client, core or extension, whichever of its libraries
// sent it, unless only is given; a window's ID names the client that created
// it.
int Record(Display* display, Window window, int seconds, XRecordInterceptProc take,
           XPointer closure, int only = 0) {
    int major = 0, minor = 0;
    if (!XRecordQueryVersion(display, &major, &minor)) {
        std::fprintf(stderr, "x11_window: no X Record extension\n");
        return 1;
    }
    XRecordRange* range = XRecordAllocRange();
    range->core_requests.first = only != 0 ? only : 1;
    range->core_requests.last = only != 0 ? only : 127;
    if (only == 0) {
        range->ext_requests.ext_major.first = 128;
        range->ext_requests.ext_major.last = 255;
        range->ext_requests.ext_minor.first = 0;
        range->ext_requests.ext_minor.last = 0xFFFF;
    }
    XRecordClientSpec client = window;
    const XRecordContext context = XRecordCreateContext(display, 0, &client, 1, &range, 1);
    XFree(range);
    XSync(display, False);
    if (context == 0) return 1;

    // The recorded data comes on a connection of its own.
    Display* data = XOpenDisplay(nullptr);
    if (data == nullptr) return 1;
    if (!XRecordEnableContextAsync(data, context, take, closure)) return 1;
    const Clock::time_point end = Clock::now() + std::chrono::seconds(seconds);
    for (Clock::time_point now = Clock::now(); now < end; now = Clock::now()) {
        XRecordProcessReplies(data);
        pollfd connection = {ConnectionNumber(data), POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now);
        poll(&connection, 1, static_cast<int>(std::min<long long>(left.count() + 1, 100)));
    }
    XRecordDisableContext(display, context);
    XSync(display, False);
    XRecordProcessReplies(data);
    XRecordFreeContext(display, context);
    XSync(display, False);
    XCloseDisplay(data);
    return 0;
}

int CountRequests(Display* display, Window window, int seconds) {
    long count = 0;
    const int status =
        Record(display, window, seconds, CountRequest, reinterpret_cast<XPointer>(&count));
    if (status == 0) std::printf("%ld\n", count);
    return status;
}

int CountPuts(Display* display, Window window, int seconds) {
    Puts puts;
    const int status = Record(display, window, seconds, CountPut, reinterpret_cast<XPointer>(&puts),
                              putImageOpcode);
    if (status == 0) std::printf("%ld %ld\n", puts.count, puts.largestArea);
    return status;
}

// The client answers on the root window, which it sends the ping back to.
int Ping(Display* display, Window window, int seconds) {
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::seconds(seconds);
    long answered = 0;
    Clock::duration longest = {};
    for (long token = 1; Clock::now() < end; ++token) {
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(ping);
        event.xclient.data.l[1] = token;
        event.xclient.data.l[2] = static_cast<long>(window);
        const Clock::time_point sent = Clock::now();
        XSendEvent(display, window, False, NoEventMask, &event);
        XFlush(display);
        for (bool back = false; !back;) {
            if (Clock::now() - sent > std::chrono::seconds(10)) {
                std::fprintf(stderr, "x11_window: ping %ld not answered within 10 s\n", token);
                return 1;
            }
            XEvent reply;
            while (!back && XCheckTypedEvent(display, ClientMessage, &reply)) {
                back = reply.xclient.message_type == protocols &&
                       static_cast<Atom>(reply.xclient.data.l[0]) == ping &&
                       reply.xclient.data.l[1] == token;
            }
            if (back) break;
            pollfd fd = {ConnectionNumber(display), POLLIN, 0};
            poll(&fd, 1, 5);
        }
        longest = std::max(longest, Clock::now() - sent);
        ++answered;
        poll(nullptr, 0, 10);  // a ping every 10 ms or so
    }
    std::printf("%ld %lld\n", answered,
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(longest).count()));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string command = argv[1];
    const Window window = std::strtoul(argv[2], nullptr, 0);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "x11_window: cannot open the display\n");
        return 1;
    }
    int status = 2;
    if (command == "frames" && argc == 5) {
        status = WaitForFrames(display, window, std::atoi(argv[3]), std::atoi(argv[4]));
    } else if (command == "still" && argc == 5) {
        status = WaitUntilStill(display, window, std::atoi(argv[3]), std::atoi(argv[4]));
    } else if (command == "cover" && argc == 3) {
        status = CoverAndUncover(display, window);
    } else if (command == "activate" && argc == 3) {
        status = Activate(display, window);
    } else if (command == "close" && argc == 3) {
        status = RequestClose(display, window);
    } else if (command == "requests" && argc == 4) {
        status = CountRequests(display, window, std::atoi(argv[3]));
    } else if (command == "ping" && argc == 4) {
        status = Ping(display, window, std::atoi(argv[3]));
    } else if (command == "puts" && argc == 4) {
        status = CountPuts(display, window, std::atoi(argv[3]));
    }
    XCloseDisplay(display);
    return status;
}
