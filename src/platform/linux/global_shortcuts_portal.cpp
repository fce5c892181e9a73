// Global hotkeys through org.freedesktop.portal.GlobalShortcuts.
//
// Provides: a session (CreateSession, its Response giving the session
// handle), BindShortcuts with one shortcut per hotkey ("hotkey-N", its
// description, the combination as preferred trigger in the portal's form,
// "CTRL+SHIFT+F11"), bound again with all of them whenever one changes, and
// the Activated signal handed to the handler on the user-interface thread.
// Everything on the bus happens on the portal thread, which owns its own
// connection; the user-interface thread only queues bindings for it.
// Cannot: know whether the desktop took a trigger (it may ask the user or
// choose another), so a binding never reads as held elsewhere; releases
// (Deactivated) are not used.
#include "platform/linux/global_shortcuts_portal.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <systemd/sd-bus.h>

#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/linux/ui_queue.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace {

constexpr const char* portalName = "org.freedesktop.portal.Desktop";
constexpr const char* portalPath = "/org/freedesktop/portal/desktop";
constexpr const char* shortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* requestInterface = "org.freedesktop.portal.Request";
constexpr uint64_t checkTimeout = 1'000'000;  // microseconds

struct Shortcut {
    std::string trigger;
    std::string description;
};

struct Portal {
    HotkeyHandler handler = nullptr;
    void* user = nullptr;
    std::thread thread;
    int wake = -1;  // eventfd: bindings changed, or stop

    std::mutex mutex;
    std::map<int, Shortcut> shortcuts;  // guarded by mutex
    bool changed = false;               // guarded by mutex
    bool stopping = false;              // guarded by mutex

    // The portal thread's own.
    sd_bus* bus = nullptr;
    std::string session;  // the session handle, once the portal gave it
    int requests = 0;

    void Run();
    void CreateSession();
    void Bind();
    std::string NextToken() { return "oviquel" + std::to_string(++requests); }
};

Portal* portal = nullptr;  // the user-interface thread's

std::string KeyName(int key) {
    if (key >= GLFW_KEY_A && key <= GLFW_KEY_Z)
        return std::string(1, static_cast<char>('a' + key - GLFW_KEY_A));
    if (key >= GLFW_KEY_0 && key <= GLFW_KEY_9) return std::string(1, static_cast<char>(key));
    if (key >= GLFW_KEY_F1 && key <= GLFW_KEY_F25)
        return std::string("F").append(std::to_string(key - GLFW_KEY_F1 + 1));
    switch (key) {
        case GLFW_KEY_SPACE:
            return "space";
        case GLFW_KEY_INSERT:
            return "Insert";
        case GLFW_KEY_DELETE:
            return "Delete";
        case GLFW_KEY_HOME:
            return "Home";
        case GLFW_KEY_END:
            return "End";
        case GLFW_KEY_PAGE_UP:
            return "Page_Up";
        case GLFW_KEY_PAGE_DOWN:
            return "Page_Down";
        case GLFW_KEY_LEFT:
            return "Left";
        case GLFW_KEY_RIGHT:
            return "Right";
        case GLFW_KEY_UP:
            return "Up";
        case GLFW_KEY_DOWN:
            return "Down";
        case GLFW_KEY_PAUSE:
            return "Pause";
        default:
            return {};
    }
}

// A trigger as the portal reads it: XDG shortcut names ("CTRL+SHIFT+F11").
std::string TriggerOf(KeyCombination combination) {
    std::string trigger;
    if ((combination.modifiers & hotkey_modifier::ctrl) != 0) trigger += "CTRL+";
    if ((combination.modifiers & hotkey_modifier::alt) != 0) trigger += "ALT+";
    if ((combination.modifiers & hotkey_modifier::shift) != 0) trigger += "SHIFT+";
    if ((combination.modifiers & hotkey_modifier::super) != 0) trigger += "LOGO+";
    return trigger + KeyName(combination.key);
}

// Reads "session_handle" from a Response's results.
int OnSessionCreated(sd_bus_message* signal, void* userdata, sd_bus_error*) {
    auto& self = *static_cast<Portal*>(userdata);
    uint32_t response = 1;
    if (sd_bus_message_read(signal, "u", &response) < 0 || response != 0) return 0;
    if (sd_bus_message_enter_container(signal, 'a', "{sv}") < 0) return 0;
    while (sd_bus_message_enter_container(signal, 'e', "sv") > 0) {
        const char* key = nullptr;
        if (sd_bus_message_read(signal, "s", &key) < 0) return 0;
        if (std::string_view(key) == "session_handle") {
            const char* handle = nullptr;
            // Documented as a string; some portals send an object path.
            if (sd_bus_message_read(signal, "v", "s", &handle) < 0 &&
                sd_bus_message_read(signal, "v", "o", &handle) < 0) {
                return 0;
            }
            self.session = handle;
            self.Bind();
            return 0;
        }
        sd_bus_message_skip(signal, "v");
        sd_bus_message_exit_container(signal);
    }
    return 0;
}

int OnActivated(sd_bus_message* signal, void* userdata, sd_bus_error*) {
    auto& self = *static_cast<Portal*>(userdata);
    const char* session = nullptr;
    const char* id = nullptr;
    if (sd_bus_message_read(signal, "os", &session, &id) < 0 || self.session != session) return 0;
    const std::string_view name(id);
    if (name.substr(0, 7) != "hotkey-") return 0;
    const int number = std::atoi(std::string(name.substr(7)).c_str());
    Portal* const expected = &self;
    PostUiMessage([expected, number] {
        // Gone or replaced meanwhile: the press belongs to no one.
        if (portal == expected) portal->handler(number, portal->user);
    });
    return 0;
}

void Portal::CreateSession() {
    // The Response comes on a path made of our name and the token; listen
    // before asking, so that it cannot come first.
    const char* unique = nullptr;
    sd_bus_get_unique_name(bus, &unique);
    std::string sender = unique != nullptr ? unique + 1 : "";
    for (char& c : sender) {
        if (c == '.') c = '_';
    }
    const std::string token = NextToken();
    const std::string request = std::string(portalPath) + "/request/" + sender + "/" + token;
    sd_bus_match_signal(bus, nullptr, portalName, request.c_str(), requestInterface, "Response",
                        OnSessionCreated, this);
    sd_bus_call_method_async(bus, nullptr, portalName, portalPath, shortcutsInterface,
                             "CreateSession", nullptr, nullptr, "a{sv}", 2, "handle_token", "s",
                             token.c_str(), "session_handle_token", "s", "oviquel");
}

void Portal::Bind() {
    std::map<int, Shortcut> current;
    {
        std::lock_guard<std::mutex> lock(mutex);
        current = shortcuts;
        changed = false;
    }
    if (session.empty()) return;  // bound once the session is there
    sd_bus_message* call = nullptr;
    if (sd_bus_message_new_method_call(bus, &call, portalName, portalPath, shortcutsInterface,
                                       "BindShortcuts") < 0) {
        return;
    }
    int result = sd_bus_message_append(call, "o", session.c_str());
    if (result >= 0) result = sd_bus_message_open_container(call, 'a', "(sa{sv})");
    for (const auto& [id, shortcut] : current) {
        if (result < 0) break;
        const std::string name = "hotkey-" + std::to_string(id);
        result = sd_bus_message_append(call, "(sa{sv})", name.c_str(), 2, "description", "s",
                                       shortcut.description.c_str(), "preferred_trigger", "s",
                                       shortcut.trigger.c_str());
    }
    if (result >= 0) result = sd_bus_message_close_container(call);
    const std::string token = NextToken();
    if (result >= 0)
        result = sd_bus_message_append(call, "sa{sv}", "", 1, "handle_token", "s", token.c_str());
    if (result >= 0) sd_bus_call_async(bus, nullptr, call, nullptr, nullptr, 0);
    sd_bus_message_unref(call);
}

void Portal::Run() {
    if (sd_bus_open_user(&bus) < 0) return;
    sd_bus_match_signal(bus, nullptr, portalName, portalPath, shortcutsInterface, "Activated",
                        OnActivated, this);
    CreateSession();
    for (;;) {
        while (sd_bus_process(bus, nullptr) > 0) {
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (stopping) break;
        }
        pollfd fds[2] = {{sd_bus_get_fd(bus), static_cast<short>(sd_bus_get_events(bus)), 0},
                         {wake, POLLIN, 0}};
        poll(fds, 2, -1);
        if ((fds[1].revents & POLLIN) != 0) {
            eventfd_t count = 0;
            eventfd_read(wake, &count);
            bool rebind = false;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (stopping) break;
                rebind = changed;
            }
            if (rebind) Bind();
        }
    }
    bus = sd_bus_flush_close_unref(bus);  // closing the connection ends the session
}

void Wake() {
    eventfd_write(portal->wake, 1);
}

}  // namespace

bool PortalOffersGlobalShortcuts() {
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0) return false;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    uint32_t version = 0;
    sd_bus_set_method_call_timeout(bus, checkTimeout);
    const int result = sd_bus_get_property_trivial(bus, portalName, portalPath, shortcutsInterface,
                                                   "version", &error, 'u', &version);
    sd_bus_error_free(&error);
    sd_bus_flush_close_unref(bus);
    return result >= 0 && version >= 1;
}

bool StartPortalShortcuts(HotkeyHandler handler, void* user) {
    if (portal != nullptr) return true;
    portal = new Portal;
    portal->handler = handler;
    portal->user = user;
    portal->wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (portal->wake < 0) {
        delete std::exchange(portal, nullptr);
        return false;
    }
    portal->thread = std::thread(&Portal::Run, portal);
    return true;
}

void BindPortalShortcut(int id, KeyCombination combination, const std::string& description) {
    if (portal == nullptr) return;
    {
        std::lock_guard<std::mutex> lock(portal->mutex);
        portal->shortcuts[id] = {TriggerOf(combination), description};
        portal->changed = true;
    }
    Wake();
}

void UnbindPortalShortcut(int id) {
    if (portal == nullptr) return;
    {
        std::lock_guard<std::mutex> lock(portal->mutex);
        if (portal->shortcuts.erase(id) == 0) return;
        portal->changed = true;
    }
    Wake();
}

void StopPortalShortcuts() {
    if (portal == nullptr) return;
    {
        std::lock_guard<std::mutex> lock(portal->mutex);
        portal->stopping = true;
    }
    Wake();
    portal->thread.join();
    close(portal->wake);
    delete std::exchange(portal, nullptr);
}
