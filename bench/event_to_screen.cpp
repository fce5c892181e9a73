// How long a change of the sound server's devices takes to reach the screen,
// measured from outside as a user sees it: from the server's event to the
// first damage of the program's window after it (X damage). Starts the
// program, waits until its window stands still, then RUNS times:
//   plug:    loads a null sink; from the server's "sink added" event, as a
//            client of the server sees it, to the window's next damage; then
//            unloads it again and waits for stillness;
//   restart: kills the server and waits for the window to show that, then
//            starts it again; from the moment its socket accepts connections
//            to the window's next damage;
//   stream:  starts the player OVQ_STREAM_PLAYER (a shell command whose
//            stream calls itself "Newcomer", silent, so that only its row
//            changes the window); from the server's "sink input added" event
//            for it to the window's next damage; then ends the player and
//            waits for stillness.
// Prints each figure and the median in milliseconds, on one line:
//   MODE median MS runs MS MS ...
// Usage: event_to_screen plug|restart|stream RUNS PROGRAM [ARGUMENTS...]
// restart needs OVQ_SERVER_CONTROL, a command that takes "kill" or "start"
// (bench/event_to_screen.sh makes one), and the server's socket in
// PULSE_SERVER ("unix:PATH").
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <pulse/pulseaudio.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto timeout = std::chrono::seconds(30);
// A window that draws nothing for this long is taken to stand still.
constexpr auto stillFor = std::chrono::milliseconds(1500);
constexpr const char* plugName = "ovq_bench_plug";
constexpr const char* newcomerName = "Newcomer";

std::atomic<int64_t> sinkAddedNs{0};
std::atomic<int64_t> streamAddedNs{0};

int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "event_to_screen: %s\n", what);
    std::exit(1);
}

// ---- The server, as one more client of it sees it -------------------------

struct ServerWatch {
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    uint32_t module = PA_INVALID_INDEX;
};

void OnStreamEvent(pa_context* context, uint32_t index) {
    auto* stamp = new int64_t(NowNs());
    pa_operation* operation = pa_context_get_sink_input_info(
        context, index,
        [](pa_context*, const pa_sink_input_info* info, int eol, void* data) {
            auto* when = static_cast<int64_t*>(data);
            if (eol != 0) {
                delete when;
                return;
            }
            const char* name = info != nullptr
                                   ? pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_NAME)
                                   : nullptr;
            if (name != nullptr && std::strcmp(name, newcomerName) == 0) {
                int64_t none = 0;
                streamAddedNs.compare_exchange_strong(none, *when);
            }
        },
        stamp);
    if (operation == nullptr) {
        delete stamp;
        return;
    }
    pa_operation_unref(operation);
}

void OnEvent(pa_context* context, pa_subscription_event_type_t type, uint32_t index, void*) {
    if ((type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) != PA_SUBSCRIPTION_EVENT_NEW) return;
    if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) == PA_SUBSCRIPTION_EVENT_SINK_INPUT) {
        OnStreamEvent(context, index);
        return;
    }
    if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SINK) return;
    // The event itself names only an index: the time is taken now, and kept
    // only if the index turns out to be the plugged sink.
    const int64_t at = NowNs();
    auto* stamp = new int64_t(at);
    pa_operation* operation = pa_context_get_sink_info_by_index(
        context, index,
        [](pa_context*, const pa_sink_info* info, int eol, void* data) {
            auto* when = static_cast<int64_t*>(data);
            if (eol != 0) {
                delete when;
                return;
            }
            if (info != nullptr && std::strcmp(info->name, plugName) == 0) {
                int64_t none = 0;
                sinkAddedNs.compare_exchange_strong(none, *when);
            }
        },
        stamp);
    if (operation == nullptr) {
        delete stamp;
        return;
    }
    pa_operation_unref(operation);
}

void OnContextState(pa_context* context, void* data) {
    auto* watch = static_cast<ServerWatch*>(data);
    const pa_context_state_t state = pa_context_get_state(context);
    if (state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state)) {
        pa_threaded_mainloop_signal(watch->loop, 0);
    }
}

void Connect(ServerWatch& watch) {
    watch.loop = pa_threaded_mainloop_new();
    pa_threaded_mainloop_start(watch.loop);
    pa_threaded_mainloop_lock(watch.loop);
    watch.context = pa_context_new(pa_threaded_mainloop_get_api(watch.loop), "event_to_screen");
    pa_context_set_state_callback(watch.context, OnContextState, &watch);
    pa_context_connect(watch.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
    while (pa_context_get_state(watch.context) != PA_CONTEXT_READY) {
        if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(watch.context))) Fail("no sound server");
        pa_threaded_mainloop_wait(watch.loop);
    }
    pa_context_set_subscribe_callback(watch.context, OnEvent, &watch);
    pa_operation_unref(
        pa_context_subscribe(watch.context,
                             static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK |
                                                                 PA_SUBSCRIPTION_MASK_SINK_INPUT),
                             nullptr, nullptr));
    pa_threaded_mainloop_unlock(watch.loop);
}

void Disconnect(ServerWatch& watch) {
    pa_threaded_mainloop_lock(watch.loop);
    pa_context_disconnect(watch.context);
    pa_context_unref(watch.context);
    pa_threaded_mainloop_unlock(watch.loop);
    pa_threaded_mainloop_stop(watch.loop);
    pa_threaded_mainloop_free(watch.loop);
    watch = ServerWatch{};
}

void LoadPlug(ServerWatch& watch) {
    pa_threaded_mainloop_lock(watch.loop);
    const std::string arguments = std::string("sink_name=") + plugName;
    pa_operation* operation = pa_context_load_module(
        watch.context, "module-null-sink", arguments.c_str(),
        [](pa_context*, uint32_t index, void* data) {
            auto* self = static_cast<ServerWatch*>(data);
            self->module = index;
            pa_threaded_mainloop_signal(self->loop, 0);
        },
        &watch);
    while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) {
        pa_threaded_mainloop_wait(watch.loop);
    }
    pa_operation_unref(operation);
    pa_threaded_mainloop_unlock(watch.loop);
    if (watch.module == PA_INVALID_INDEX) Fail("could not load a null sink");
}

void UnloadPlug(ServerWatch& watch) {
    pa_threaded_mainloop_lock(watch.loop);
    pa_operation_unref(pa_context_unload_module(watch.context, watch.module, nullptr, nullptr));
    watch.module = PA_INVALID_INDEX;
    pa_threaded_mainloop_unlock(watch.loop);
}

// True once something accepts a connection on the server's socket.
bool SocketAccepts(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof(address.sun_path) - 1);
    const bool accepted = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return accepted;
}

void Control(const char* command, const char* action) {
    const std::string line = std::string(command) + " " + action;
    if (std::system(line.c_str()) != 0) Fail("the server control failed");
}

// ---- The program's window ------------------------------------------------------

pid_t Start(char** argv) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(127);
        execvp(argv[0], argv);
        _exit(127);
    }
    return pid;
}

pid_t WindowPid(Display* display, Window window) {
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    pid_t pid = -1;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr && count == 1) {
        pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
    }
    if (data != nullptr) XFree(data);
    return pid;
}

bool NextEvent(Display* display, XEvent& event, Clock::time_point deadline) {
    while (XPending(display) == 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd connection = {ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, static_cast<int>(std::min<long long>(left, 5)));
    }
    XNextEvent(display, &event);
    return true;
}

struct Shown {
    Display* display;
    int damageEvent;
    Window window = None;
    Damage damage = None;

    // The next damage of the window, with its time.
    bool NextDamage(Clock::time_point deadline, Clock::time_point& at) {
        XEvent event;
        while (NextEvent(display, event, deadline)) {
            if (event.type != damageEvent) continue;
            at = Clock::now();
            XDamageSubtract(display, damage, None, None);
            return true;
        }
        return false;
    }

    void WaitUntilStill() {
        const Clock::time_point deadline = Clock::now() + timeout;
        Clock::time_point at;
        while (NextDamage(std::min(deadline, Clock::now() + stillFor), at)) {
            if (Clock::now() > deadline) Fail("the window never stands still");
        }
    }

    // Damage already reported before now does not count.
    void Forget() {
        XSync(display, False);
        XEvent event;
        while (XCheckTypedEvent(display, damageEvent, &event)) {
        }
        XDamageSubtract(display, damage, None, None);
        XFlush(display);
    }
};

// The program's first top-level window that is mapped, once it stands still.
Shown FindWindow(Display* display, int damageEvent, pid_t pid) {
    Shown shown{display, damageEvent};
    const Window root = DefaultRootWindow(display);
    const Clock::time_point deadline = Clock::now() + timeout;
    XEvent event;
    while (shown.window == None && NextEvent(display, event, deadline)) {
        if (event.type == CreateNotify && event.xcreatewindow.parent == root) {
            XSelectInput(display, event.xcreatewindow.window, StructureNotifyMask);
        } else if (event.type == MapNotify && WindowPid(display, event.xmap.window) == pid) {
            shown.window = event.xmap.window;
        }
    }
    if (shown.window == None) Fail("the program showed no window");
    shown.damage = XDamageCreate(display, shown.window, XDamageReportNonEmpty);
    shown.WaitUntilStill();
    return shown;
}

double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

double MeasurePlug(Shown& shown, ServerWatch& watch) {
    shown.Forget();
    sinkAddedNs = 0;
    LoadPlug(watch);
    const Clock::time_point deadline = Clock::now() + timeout;
    while (sinkAddedNs == 0 && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    const Clock::time_point added{std::chrono::nanoseconds(sinkAddedNs.load())};
    Clock::time_point damaged;
    // A damage between the event and our noticing it still counts.
    if (!shown.NextDamage(deadline, damaged)) Fail("the plugged sink never showed");
    shown.WaitUntilStill();
    UnloadPlug(watch);
    shown.WaitUntilStill();
    return Milliseconds(damaged - added);
}

double MeasureStream(Shown& shown, const char* player) {
    shown.Forget();
    streamAddedNs = 0;
    const pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", (std::string("exec ") + player).c_str(), nullptr);
        _exit(127);
    }
    const Clock::time_point deadline = Clock::now() + timeout;
    while (streamAddedNs == 0 && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    if (streamAddedNs == 0) Fail("the player's stream never came");
    const Clock::time_point added{std::chrono::nanoseconds(streamAddedNs.load())};
    Clock::time_point damaged;
    if (!shown.NextDamage(deadline, damaged)) Fail("the new stream never showed");
    shown.WaitUntilStill();
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    shown.WaitUntilStill();
    return Milliseconds(damaged - added);
}

double MeasureRestart(Shown& shown, const char* control, const std::string& socketPath) {
    Control(control, "kill");
    Clock::time_point at;
    if (!shown.NextDamage(Clock::now() + timeout, at)) Fail("the window never showed the loss");
    shown.WaitUntilStill();
    shown.Forget();
    Control(control, "start");
    const Clock::time_point deadline = Clock::now() + timeout;
    while (!SocketAccepts(socketPath)) {
        if (Clock::now() > deadline) Fail("the server never came back");
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const Clock::time_point accepting = Clock::now();
    Clock::time_point damaged;
    if (!shown.NextDamage(deadline, damaged)) Fail("the lists never came back");
    shown.WaitUntilStill();
    return Milliseconds(damaged - accepting);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) Fail("usage: event_to_screen plug|restart|stream RUNS PROGRAM [ARGUMENTS...]");
    const std::string mode = argv[1];
    const int runs = std::atoi(argv[2]);
    const char* control = std::getenv("OVQ_SERVER_CONTROL");
    const char* server = std::getenv("PULSE_SERVER");
    if (mode == "restart" &&
        (control == nullptr || server == nullptr || std::strncmp(server, "unix:", 5) != 0)) {
        Fail("restart needs OVQ_SERVER_CONTROL and PULSE_SERVER=unix:PATH");
    }
    const char* player = std::getenv("OVQ_STREAM_PLAYER");
    if (mode == "stream" && player == nullptr) Fail("stream needs OVQ_STREAM_PLAYER");

    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) Fail("no X display");
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)) Fail("no DAMAGE extension");
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    const pid_t pid = Start(argv + 3);
    Shown shown = FindWindow(display, damageEvent + XDamageNotify, pid);

    std::vector<double> figures;
    ServerWatch watch;
    if (mode != "restart") Connect(watch);
    for (int run = 0; run < runs; ++run) {
        figures.push_back(mode == "plug"     ? MeasurePlug(shown, watch)
                          : mode == "stream" ? MeasureStream(shown, player)
                                             : MeasureRestart(shown, control, server + 5));
    }
    if (mode != "restart") Disconnect(watch);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);

    std::vector<double> sorted = figures;
    std::sort(sorted.begin(), sorted.end());
    const size_t middle = sorted.size() / 2;
    const double median =
        sorted.size() % 2 == 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
    std::printf("%s median %.0f runs", mode.c_str(), median);
    for (double figure : figures) std::printf(" %.0f", figure);
    std::printf("\n");
    XCloseDisplay(display);
    return 0;
}
