// The first show of a copy started hidden, measured from outside as a user
// sees it: a left click on its tray icon (the tray host's, at X Y), or the
// show hotkey Ctrl+Shift+F12, to the window mapped and to the first frame
// drawn into it.
//
// Usage: first_show WINDOW click X Y
//        first_show WINDOW hotkey
// WINDOW is the program's (still unmapped) window. Prints "MAPPED_MS FRAME_MS";
// exits 1 when no frame comes within 10 s.
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    const bool click = argc == 5 && std::string(argv[2]) == "click";
    if (!click && !(argc == 3 && std::string(argv[2]) == "hotkey")) {
        std::fprintf(stderr, "usage: %s WINDOW click X Y | WINDOW hotkey\n", argv[0]);
        return 2;
    }
    const Window window = std::strtoul(argv[1], nullptr, 0);
    Display* display = XOpenDisplay(nullptr);
    int damageEvent = 0, damageError = 0, xtest = 0;
    if (display == nullptr || !XDamageQueryExtension(display, &damageEvent, &damageError) ||
        !XTestQueryExtension(display, &xtest, &xtest, &xtest, &xtest)) {
        std::fprintf(stderr, "first_show: needs an X display with Damage and XTest\n");
        return 1;
    }
    XSelectInput(display, window, StructureNotifyMask);
    const Damage damage = XDamageCreate(display, window, XDamageReportNonEmpty);
    if (click)
        XTestFakeMotionEvent(display, -1, std::atoi(argv[3]), std::atoi(argv[4]), CurrentTime);
    XSync(display, False);

    if (click) {
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
    } else {
        const KeyCode keys[] = {XKeysymToKeycode(display, XK_Control_L),
                                XKeysymToKeycode(display, XK_Shift_L),
                                XKeysymToKeycode(display, XK_F12)};
        for (KeyCode key : keys) XTestFakeKeyEvent(display, key, True, CurrentTime);
        for (int i = 2; i >= 0; --i) XTestFakeKeyEvent(display, keys[i], False, CurrentTime);
    }
    XFlush(display);
    const Clock::time_point asked = Clock::now();
    const Clock::time_point deadline = asked + std::chrono::seconds(10);

    double mapped = -1.0;
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && mapped < 0) mapped = MillisecondsSince(asked);
            if (event.type == damageEvent + XDamageNotify) {
                const double frame = MillisecondsSince(asked);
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
    std::fprintf(stderr, "first_show: no frame within 10 s\n");
    return 1;
}
