// Start-up benchmark, measured from outside the program as a user sees it:
// the time from exec to the first frame drawn into the program's window, and
// the program's peak resident memory. Runs the program several times on the
// current X display and prints each figure and the median.
//
// Usage: first_frame PROGRAM [RUNS]
// PROGRAM's directory must hold the fonts; each run gets a fresh copy of the
// executable and fonts, so that no run finds another's "imgui.ini".
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The program creates its window hidden at this size.
constexpr int createdWidth = 600;
constexpr int createdHeight = 400;
// Frames drawn after the first before the program is closed, so that the
// peak memory includes the steady state; a window that stands still for
// stillFor draws no more, and is closed then.
constexpr int laterFrames = 60;
constexpr auto stillFor = std::chrono::seconds(1);
constexpr auto timeout = std::chrono::seconds(30);

struct Run {
    double mappedMs;
    double firstFrameMs;
    double peakRssMb;
    int status;
};

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

fs::path CopyOfProgram(const fs::path& program) {
    char pattern[] = "/tmp/oviquel-bench-XXXXXX";
    const fs::path directory = mkdtemp(pattern);
    fs::copy_file(program, directory / program.filename());
    for (const auto& entry : fs::directory_iterator(program.parent_path())) {
        if (entry.path().extension() == ".ttf") {
            fs::copy_file(entry.path(), directory / entry.path().filename());
        }
    }
    return directory / program.filename();
}

pid_t Start(const fs::path& program) {
    const pid_t pid = fork();
    if (pid == 0) {
        // Started from elsewhere, its output out of the way.
        if (chdir("/") != 0) _exit(127);
        if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(127);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

void RequestClose(Display* display, Window window) {
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_CLOSE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[1] = 2;
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
}

// Waits for the next X event until the deadline.
bool NextEvent(Display* display, XEvent& event, Clock::time_point deadline) {
    while (XPending(display) == 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd connection = {ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, static_cast<int>(left));
    }
    XNextEvent(display, &event);
    return true;
}

std::optional<Run> MeasureOnce(Display* display, int damageEvent, const fs::path& program) {
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, True);  // nothing from earlier runs

    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = start + timeout;
    const pid_t pid = Start(program);

    Window window = None;
    Damage damage = None;
    Run run = {-1, -1, -1, -1};
    int frames = 0;
    XEvent event;
    Clock::time_point lastFrame = start;
    while (frames <= laterFrames &&
           NextEvent(display, event,
                     frames > 0 ? std::min(deadline, lastFrame + stillFor) : deadline)) {
        if (event.type == CreateNotify && window == None && event.xcreatewindow.parent == root &&
            !event.xcreatewindow.override_redirect && event.xcreatewindow.width == createdWidth &&
            event.xcreatewindow.height == createdHeight) {
            window = event.xcreatewindow.window;
            XSelectInput(display, window, StructureNotifyMask);
            damage = XDamageCreate(display, window, XDamageReportNonEmpty);
            XFlush(display);
        } else if (event.type == MapNotify && event.xmap.window == window && run.mappedMs < 0) {
            run.mappedMs = MillisecondsSince(start);
        } else if (event.type == damageEvent) {
            if (frames == 0) run.firstFrameMs = MillisecondsSince(start);
            XDamageSubtract(display, damage, None, None);
            frames++;
            lastFrame = Clock::now();
        }
    }
    XSelectInput(display, root, NoEventMask);
    if (frames > 0) RequestClose(display, window);

    // Peak memory from the kernel's accounting of the ended child.
    int status = 0;
    rusage usage = {};
    for (;;) {
        const pid_t ended = wait4(pid, &status, WNOHANG, &usage);
        if (ended == pid) break;
        if (Clock::now() > deadline + std::chrono::seconds(10)) {
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
            break;
        }
        // Only the window manager's close stands between us and the exit.
        XEvent ignored;
        NextEvent(display, ignored, Clock::now() + std::chrono::milliseconds(20));
    }
    // The damage object went with the window.
    run.peakRssMb = usage.ru_maxrss / 1024.0;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (frames == 0) return std::nullopt;
    return run;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void PrintFigure(const char* name, const std::vector<double>& values, const char* unit,
                 double target) {
    std::printf("%-26s median %7.1f %s (", name, Median(values), unit);
    for (size_t i = 0; i < values.size(); i++) std::printf("%s%.1f", i ? " " : "", values[i]);
    std::printf(")");
    if (target > 0) {
        std::printf("  target < %.0f %s: %s", target, unit,
                    Median(values) < target ? "met" : "MISSED");
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [RUNS]\n", argv[0]);
        return 2;
    }
    const fs::path program = fs::absolute(argv[1]);
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    Display* display = XOpenDisplay(nullptr);
    int damageEvent = 0, damageError = 0;
    if (display == nullptr || !XDamageQueryExtension(display, &damageEvent, &damageError)) {
        std::fprintf(stderr, "first_frame: needs an X display with the Damage extension\n");
        return 1;
    }
    damageEvent += XDamageNotify;

    std::vector<double> mapped, firstFrame, peakRss;
    for (int i = 0; i < runs; i++) {
        const fs::path copy = CopyOfProgram(program);
        const std::optional<Run> run = MeasureOnce(display, damageEvent, copy);
        fs::remove_all(copy.parent_path());
        if (!run || run->status != 0) {
            std::fprintf(stderr, "first_frame: run %d failed (no frames, or exit status %d)\n",
                         i + 1, run ? run->status : -1);
            return 1;
        }
        mapped.push_back(run->mappedMs);
        firstFrame.push_back(run->firstFrameMs);
        peakRss.push_back(run->peakRssMb);
    }
    std::printf("%d runs of %s\n", runs, program.c_str());
    PrintFigure("exec to window mapped", mapped, "ms", 0);
    PrintFigure("exec to first frame", firstFrame, "ms", 250);
    PrintFigure("peak resident memory", peakRss, "MB", 100);
    XCloseDisplay(display);
    return 0;
}
