// Starts a program and reports, measured from just before the exec, when its
// first top-level window was mapped and when the sound server had METERS
// record streams of that process: a peak meter is live once its stream
// exists. Leaves the program running and prints one line:
//   PID WINDOW MAPPED_MS LIVE_MS
// Usage: startup_probe METERS PROGRAM [ARGUMENTS...]   (METERS 0: no meters)
// Exits 1 when either has not happened within 30 s (the program is killed).
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <pulse/pulseaudio.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto timeout = std::chrono::seconds(30);

Clock::time_point start;
pid_t child = -1;
int wantedMeters = 0;
std::atomic<double> liveMs{-1.0};

double MillisecondsSinceStart() {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The sound server side: every change of the record streams recounts those
// of the child, each count with a tally of its own.
struct Counter {
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
};

void OnSourceOutput(pa_context*, const pa_source_output_info* info, int eol, void* data) {
    auto* counted = static_cast<int*>(data);
    if (eol != 0) {
        if (*counted >= wantedMeters && liveMs.load() < 0) liveMs.store(MillisecondsSinceStart());
        delete counted;
        return;
    }
    const char* pid = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_ID);
    if (pid != nullptr && std::atoi(pid) == child) ++*counted;
}

void Recount(Counter* counter) {
    auto* counted = new int(0);
    pa_operation* operation =
        pa_context_get_source_output_info_list(counter->context, OnSourceOutput, counted);
    if (operation == nullptr) {
        delete counted;
        return;
    }
    pa_operation_unref(operation);
}

void OnEvent(pa_context*, pa_subscription_event_type_t, uint32_t, void* data) {
    Recount(static_cast<Counter*>(data));
}

void OnContextState(pa_context* context, void* data) {
    auto* counter = static_cast<Counter*>(data);
    const pa_context_state_t state = pa_context_get_state(context);
    if (state == PA_CONTEXT_READY) {
        pa_context_set_subscribe_callback(context, OnEvent, counter);
        pa_operation* operation =
            pa_context_subscribe(context, PA_SUBSCRIPTION_MASK_SOURCE_OUTPUT, nullptr, nullptr);
        if (operation != nullptr) pa_operation_unref(operation);
    }
    if (state == PA_CONTEXT_READY || state == PA_CONTEXT_FAILED) {
        pa_threaded_mainloop_signal(counter->loop, 0);
    }
}

bool Connect(Counter& counter) {
    counter.loop = pa_threaded_mainloop_new();
    counter.context = pa_context_new(pa_threaded_mainloop_get_api(counter.loop), "startup probe");
    pa_context_set_state_callback(counter.context, OnContextState, &counter);
    pa_threaded_mainloop_lock(counter.loop);
    pa_threaded_mainloop_start(counter.loop);
    pa_context_connect(counter.context, nullptr, PA_CONTEXT_NOFLAGS, nullptr);
    pa_context_state_t state;
    while ((state = pa_context_get_state(counter.context)) != PA_CONTEXT_READY &&
           state != PA_CONTEXT_FAILED) {
        pa_threaded_mainloop_wait(counter.loop);
    }
    pa_threaded_mainloop_unlock(counter.loop);
    return state == PA_CONTEXT_READY;
}

pid_t StartProgram(char** argv) {
    const pid_t pid = fork();
    if (pid == 0) {
        // Its own process group, so the caller can end it and its children.
        setpgid(0, 0);
        if (chdir("/") != 0) _exit(127);
        if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(127);
        execvp(argv[0], argv);
        _exit(127);
    }
    return pid;
}

long PidOf(Display* display, Window window) {
    const Atom property = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = None;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format,
                           &items, &left, &data) == Success &&
        data != nullptr) {
        if (items == 1 && format == 32) pid = *reinterpret_cast<long*>(data);
        XFree(data);
    }
    return pid;
}

int IgnoreErrors(Display*, XErrorEvent*) {
    return 0;
}  // windows that went meanwhile

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s METERS PROGRAM [ARGUMENTS...]\n", argv[0]);
        return 2;
    }
    wantedMeters = std::atoi(argv[1]);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "startup_probe: no X display\n");
        return 1;
    }
    XSetErrorHandler(IgnoreErrors);
    Counter counter;
    if (wantedMeters > 0 && !Connect(counter)) {
        std::fprintf(stderr, "startup_probe: no sound server\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, True);

    start = Clock::now();
    child = StartProgram(argv + 2);
    if (wantedMeters == 0) liveMs.store(0.0);

    Window mapped = None;
    double mappedMs = -1.0;
    while (Clock::now() - start < timeout && (mapped == None || liveMs.load() < 0)) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == CreateNotify && event.xcreatewindow.parent == root &&
                !event.xcreatewindow.override_redirect) {
                // Its map comes to the window itself once the window manager
                // has framed it.
                XSelectInput(display, event.xcreatewindow.window, StructureNotifyMask);
            } else if (event.type == MapNotify && mapped == None &&
                       PidOf(display, event.xmap.window) == child) {
                mapped = event.xmap.window;
                mappedMs = MillisecondsSinceStart();
            }
        }
        pollfd connection = {ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, 5);
    }
    if (counter.loop != nullptr) {
        pa_threaded_mainloop_lock(counter.loop);
        pa_context_disconnect(counter.context);
        pa_threaded_mainloop_unlock(counter.loop);
        pa_threaded_mainloop_stop(counter.loop);
    }
    if (mapped == None || liveMs.load() < 0) {
        std::fprintf(stderr, "startup_probe: %s within %lld s\n",
                     mapped == None ? "no window mapped" : "meters not all live",
                     static_cast<long long>(timeout.count()));
        kill(-child, SIGKILL);
        return 1;
    }
    std::printf("%d %lu %.1f %.1f\n", child, mapped, mappedMs, liveMs.load());
    return 0;
}
