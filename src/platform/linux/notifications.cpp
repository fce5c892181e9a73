// Desktop notifications over org.freedesktop.Notifications on the session bus.
//
// Provides: ShowNotification as Notify with the program's name, no icon, the
// title as summary and the body, replacing the notification this run showed
// last (its id, as the server returned it), with the server's own timeout.
// The call waits for the server's answer, at most notifyTimeout, on a bus
// connection of its own, opened at the first message.
// Cannot: actions, icons, hints. With no server (or no bus) the message is
// dropped; the first time, one line says so. A server that comes later is
// used from then on.
#include "platform/notifications.h"

#include <systemd/sd-bus.h>

#include <cstdint>
#include <cstdio>

namespace {

constexpr const char* serverName = "org.freedesktop.Notifications";
constexpr const char* serverPath = "/org/freedesktop/Notifications";
constexpr uint64_t notifyTimeout = 1'000'000;  // microseconds

sd_bus* bus = nullptr;
uint32_t shownId = 0;  // 0: none yet, which the server reads as "a new one"
bool absenceReported = false;

void ReportAbsence(const char* why) {
    if (absenceReported) return;
    absenceReported = true;
    std::printf("No notification server (%s): changes made with hotkeys are not announced.\n", why);
    std::fflush(stdout);
}

}  // namespace

void StartNotifications(GLFWwindow*) {}

void ShowNotification(const std::string& title, const std::string& body) {
    if (bus == nullptr && sd_bus_open_user(&bus) < 0) {
        bus = nullptr;
        ReportAbsence("no session bus");
        return;
    }
    sd_bus_message* call = nullptr;
    sd_bus_message* reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    int result =
        sd_bus_message_new_method_call(bus, &call, serverName, serverPath, serverName, "Notify");
    if (result >= 0) {
        result = sd_bus_message_append(call, "susss", "Oviquel", shownId, "", title.c_str(),
                                       body.c_str());
    }
    if (result >= 0) result = sd_bus_message_append(call, "as", 0);
    if (result >= 0) result = sd_bus_message_append(call, "a{sv}", 0);
    if (result >= 0) result = sd_bus_message_append(call, "i", -1);
    if (result >= 0) result = sd_bus_call(bus, call, notifyTimeout, &error, &reply);
    uint32_t id = 0;
    if (result >= 0 && sd_bus_message_read(reply, "u", &id) >= 0) {
        shownId = id;
    } else if (result < 0) {
        ReportAbsence(sd_bus_error_is_set(&error) ? error.name : "the bus refused the call");
    }
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    sd_bus_message_unref(call);
}

void StopNotifications() {
    bus = sd_bus_flush_close_unref(bus);
    shownId = 0;
}
