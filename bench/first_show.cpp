// The first show of a copy started hidden, measured from outside as a user
// sees it: a left click on its tray icon (the tray host's, at X Y), to the
// window mapped and to the first frame drawn into it.
//
// Usage: first_show WINDOW X Y
// WINDOW is the program's (still unmapped) window. Prints "MAPPED_MS FRAME_MS";
// exits 1 when no frame comes within 10 s.
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s WINDOW X Y\n", argv[0]);
        return 2;
    }
    const Window window = std::strtoul(argv[1], nullptr, 0);
    const int x = std::atoi(argv[2]), y = std::atoi(argv[3]);
    Display* display = XOpenDisplay(nullptr);
    int damageEvent = 0, damageError = 0, xtest = 0;
    if (display == nullptr || !XDamageQueryExtension(display, &damageEvent, &damageError) ||
        !XTestQueryExtension(display, &xtest, &xtest, &xtest, &xtest)) {
        std::fprintf(stderr, "first_show: needs an X display with Damage and XTest\n");
        return 1;
    }
    XSelectInput(display, window, StructureNotifyMask);
    const Damage damage = XDamageCreate(display, window, XDamageReportNonEmpty);
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XSync(display, False);

    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
    const Clock::time_point click = Clock::now();
    const Clock::time_point deadline = click + std::chrono::seconds(10);

    double mapped = -1.0;
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && mapped < 0) mapped = MillisecondsSince(click);
            if (event.type == damageEvent + XDamageNotify) {
                const double frame = MillisecondsSince(click);
                std::printf("%.1f %.1f\n", mapped, frame);
                XDamageDestroy(display, damage);
                XCloseDisplay(display);
                return 0;
            }
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        pollfd connection = {ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, static_cast<int>(left));
    }
    std::fprintf(stderr, "first_show: no frame within 10 s of the click\n");
    return 1;
}
