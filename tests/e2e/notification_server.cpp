// A notification server of the tests' own on the session bus: owns
// org.freedesktop.Notifications and prints one line per Notify call,
// "REPLACES ID SUMMARY|BODY", where ID is the id it answers (a new one when
// REPLACES is 0, else REPLACES). Prints "ready" once it owns the name.
#include <systemd/sd-bus.h>

#include <cstdint>
#include <cstdio>

namespace {

uint32_t lastId = 0;

int Notify(sd_bus_message* call, void*, sd_bus_error*) {
    const char* app = nullptr;
    uint32_t replaces = 0;
    const char* icon = nullptr;
    const char* summary = nullptr;
    const char* body = nullptr;
    int result = sd_bus_message_read(call, "susss", &app, &replaces, &icon, &summary, &body);
    if (result < 0) return result;
    const uint32_t id = replaces != 0 ? replaces : ++lastId;
    std::printf("%u %u %s|%s\n", replaces, id, summary, body);
    std::fflush(stdout);
    return sd_bus_reply_method_return(call, "u", id);
}

int Capabilities(sd_bus_message* call, void*, sd_bus_error*) {
    return sd_bus_reply_method_return(call, "as", 1, "body");
}

int Information(sd_bus_message* call, void*, sd_bus_error*) {
    return sd_bus_reply_method_return(call, "ssss", "test", "oviquel-tests", "1", "1.2");
}

int Close(sd_bus_message* call, void*, sd_bus_error*) {
    return sd_bus_reply_method_return(call, "");
}

const sd_bus_vtable vtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Notify", "susssasa{sv}i", "u", Notify, 0),
    SD_BUS_METHOD("GetCapabilities", "", "as", Capabilities, 0),
    SD_BUS_METHOD("GetServerInformation", "", "ssss", Information, 0),
    SD_BUS_METHOD("CloseNotification", "u", "", Close, 0),
    SD_BUS_VTABLE_END,
};

}  // namespace

int main() {
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0) return 1;
    constexpr const char* name = "org.freedesktop.Notifications";
    if (sd_bus_add_object_vtable(bus, nullptr, "/org/freedesktop/Notifications", name, vtable,
                                 nullptr) < 0 ||
        sd_bus_request_name(bus, name, 0) < 0) {
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        const int processed = sd_bus_process(bus, nullptr);
        if (processed < 0) return 1;
        if (processed == 0 && sd_bus_wait(bus, UINT64_MAX) < 0) return 1;
    }
}
