// WatchForResume against a bus that stands in for the system bus: the
// session bus of scripts/test-env.sh, named through DBUS_SYSTEM_BUS_ADDRESS.
#include <gtest/gtest.h>

#include <systemd/sd-bus.h>

#include <cstdlib>

#include "platform/power_events.h"
#include "platform/ui_messages.h"
#include "pulse_test_support.h"

namespace {

// The watch subscribes on a thread of its own, so the test cannot know when a
// signal would first be seen: it says "woken" until the wake arrives, which
// must come through the user-interface thread's messages.
TEST(PowerEventsTest, AWakeFromSleepReachesTheUserInterfaceThread) {
    const char* session = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_NE(session, nullptr) << "run inside scripts/test-env.sh";
    setenv("DBUS_SYSTEM_BUS_ADDRESS", session, 1);
    int wakes = 0;
    WatchForResume([](void* count) { ++*static_cast<int*>(count); }, &wakes);

    sd_bus* bus = nullptr;
    ASSERT_GE(sd_bus_open_user(&bus), 0);
    const auto announce = [&](bool sleeping) {
        sd_bus_emit_signal(bus, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                           "PrepareForSleep", "b", static_cast<int>(sleeping));
        sd_bus_flush(bus);
    };
    EXPECT_TRUE(Eventually([&] {
        DispatchPlatformMessages();
        if (wakes > 0) return true;
        announce(true);
        announce(false);
        return false;
    }));
    sd_bus_flush_close_unref(bus);
}

}  // namespace
