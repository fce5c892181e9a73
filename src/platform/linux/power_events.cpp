// WatchForResume on Linux: logind's PrepareForSleep signal on the system bus,
// with false once the system has woken. A thread of its own waits on the
// bus and hands each wake to the user-interface thread as a platform message
// (which also wakes the frame loop).
// Cannot: see a wake where logind is not the one that suspends, or where the
// system bus cannot be reached (a container, a bare test machine); then
// nothing is printed and the callback never runs.
#include "platform/power_events.h"

#include <systemd/sd-bus.h>

#include <cstdint>
#include <thread>

#include "platform/linux/ui_queue.h"

namespace {

struct Watch {
    void (*onResume)(void*);
    void* context;
};

int OnPrepareForSleep(sd_bus_message* message, void* userdata, sd_bus_error*) {
    int sleeping = 0;
    if (sd_bus_message_read(message, "b", &sleeping) < 0 || sleeping) return 0;
    const Watch watch = *static_cast<Watch*>(userdata);
    PostUiMessage([watch] { watch.onResume(watch.context); });
    return 0;
}

void Run(Watch watch) {
    sd_bus* bus = nullptr;
    if (sd_bus_open_system(&bus) < 0) return;
    // Any sender: a forged signal costs no more than a rebuild of the lists.
    if (sd_bus_match_signal(bus, nullptr, nullptr, "/org/freedesktop/login1",
                            "org.freedesktop.login1.Manager", "PrepareForSleep", OnPrepareForSleep,
                            &watch) >= 0) {
        // Until the bus goes away; the process's end stops the thread.
        for (;;) {
            const int processed = sd_bus_process(bus, nullptr);
            if (processed < 0) break;
            if (processed > 0) continue;
            if (sd_bus_wait(bus, UINT64_MAX) < 0) break;
        }
    }
    sd_bus_flush_close_unref(bus);
}

}  // namespace

void WatchForResume(void (*onResume)(void*), void* context) {
    std::thread(Run, Watch{onResume, context}).detach();
}
