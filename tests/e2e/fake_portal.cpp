// A desktop portal of the tests' own with the GlobalShortcuts interface
// (version 1) on the session bus, as a Wayland desktop offers it. Prints
// "ready" once it owns org.freedesktop.portal.Desktop, "session" when a
// session is made and "bound ID TRIGGER" for each shortcut of each
// BindShortcuts; each line "activate ID" read on standard input emits
// Activated for that shortcut of the last session.
#include <poll.h>
#include <unistd.h>

#include <systemd/sd-bus.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const char* path = "/org/freedesktop/portal/desktop";
constexpr const char* interface = "org.freedesktop.portal.GlobalShortcuts";
std::string session;

// The request object's path for the caller's token, and its Response.
std::string RequestPath(sd_bus_message* call, const std::string& token) {
    std::string sender = sd_bus_message_get_sender(call) + 1;
    for (char& c : sender) {
        if (c == '.') c = '_';
    }
    return std::string(path) + "/request/" + sender + "/" + token;
}

// The value of one string option of an a{sv} the message stands at.
std::string ReadOption(sd_bus_message* message, const char* wanted) {
    std::string found;
    sd_bus_message_enter_container(message, 'a', "{sv}");
    while (sd_bus_message_enter_container(message, 'e', "sv") > 0) {
        const char* key = nullptr;
        sd_bus_message_read(message, "s", &key);
        const char* value = nullptr;
        if (std::strcmp(key, wanted) == 0 && sd_bus_message_read(message, "v", "s", &value) >= 0) {
            found = value;
        } else {
            sd_bus_message_skip(message, "v");
        }
        sd_bus_message_exit_container(message);
    }
    sd_bus_message_exit_container(message);
    return found;
}

int CreateSession(sd_bus_message* call, void*, sd_bus_error*) {
    sd_bus_message* copy = sd_bus_message_ref(call);
    const std::string handleToken = ReadOption(call, "handle_token");
    sd_bus_message_rewind(call, true);
    const std::string sessionToken = ReadOption(call, "session_handle_token");
    const std::string request = RequestPath(copy, handleToken);
    session = std::string(path) + "/session/x/" + sessionToken;
    int result = sd_bus_reply_method_return(call, "o", request.c_str());
    sd_bus* bus = sd_bus_message_get_bus(call);
    if (result >= 0) {
        result =
            sd_bus_emit_signal(bus, request.c_str(), "org.freedesktop.portal.Request", "Response",
                               "ua{sv}", 0u, 1, "session_handle", "s", session.c_str());
    }
    sd_bus_message_unref(copy);
    std::printf("session\n");
    std::fflush(stdout);
    return result;
}

int BindShortcuts(sd_bus_message* call, void*, sd_bus_error*) {
    const char* handle = nullptr;
    sd_bus_message_read(call, "o", &handle);
    sd_bus_message_enter_container(call, 'a', "(sa{sv})");
    while (sd_bus_message_enter_container(call, 'r', "sa{sv}") > 0) {
        const char* id = nullptr;
        sd_bus_message_read(call, "s", &id);
        const std::string trigger = ReadOption(call, "preferred_trigger");
        std::printf("bound %s %s\n", id, trigger.c_str());
        sd_bus_message_exit_container(call);
    }
    std::fflush(stdout);
    return sd_bus_reply_method_return(call, "o", "/org/freedesktop/portal/desktop/request/x/y");
}

int Version(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
            sd_bus_error*) {
    return sd_bus_message_append(reply, "u", 1u);
}

const sd_bus_vtable vtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("version", "u", Version, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_METHOD("CreateSession", "a{sv}", "o", CreateSession, 0),
    SD_BUS_METHOD("BindShortcuts", "oa(sa{sv})sa{sv}", "o", BindShortcuts, 0),
    SD_BUS_VTABLE_END,
};

}  // namespace

int main() {
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0) return 1;
    // Where a real desktop portal is installed, an earlier program on the bus
    // may have had it started; it lets itself be replaced, as by its own
    // --replace.
    if (sd_bus_add_object_vtable(bus, nullptr, path, interface, vtable, nullptr) < 0 ||
        sd_bus_request_name(bus, "org.freedesktop.portal.Desktop", SD_BUS_NAME_REPLACE_EXISTING) <
            0) {
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    std::string input;
    for (;;) {
        while (sd_bus_process(bus, nullptr) > 0) {
        }
        pollfd fds[2] = {{sd_bus_get_fd(bus), static_cast<short>(sd_bus_get_events(bus)), 0},
                         {STDIN_FILENO, POLLIN, 0}};
        poll(fds, 2, -1);
        if ((fds[1].revents & (POLLIN | POLLHUP)) == 0) continue;
        char chunk[256];
        const ssize_t got = read(STDIN_FILENO, chunk, sizeof(chunk));
        if (got <= 0) return 0;
        input.append(chunk, static_cast<size_t>(got));
        for (size_t end; (end = input.find('\n')) != std::string::npos; input.erase(0, end + 1)) {
            const std::string line = input.substr(0, end);
            if (line.rfind("activate ", 0) != 0) continue;
            sd_bus_emit_signal(bus, path, interface, "Activated", "osta{sv}", session.c_str(),
                               line.substr(9).c_str(), uint64_t{0}, 0);
        }
    }
}
