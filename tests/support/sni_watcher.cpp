/*
 * Serves the StatusNotifierWatcher D-Bus interface from a thread running an sd-event loop, while
 * test threads wait for what arrives. Start sets up the connection on the caller's thread and then
 * leaves it to the loop. The callbacks run there, change the item list under the mutex and wake
 * the waiters through the condition variable. Stop ends the loop through an eventfd and joins the
 * thread before it frees the connection, so the two threads don't use it at the same time.
 */
#include "sni_watcher.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include <systemd/sd-bus.h>
#include <systemd/sd-event.h>

namespace {

constexpr const char* watcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* watcherPath = "/StatusNotifierWatcher";
constexpr const char* watcherInterface = "org.kde.StatusNotifierWatcher";

}  // namespace

SniWatcher::SniWatcher(bool hostRegistered) : hostRegistered(hostRegistered) {}

SniWatcher::~SniWatcher() {
    Stop();
}

bool SniWatcher::Start() {
    // Static because sd-bus keeps a pointer to the table, which has to outlive the connection.
    static const sd_bus_vtable vtable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("RegisterStatusNotifierItem", "s", "", OnRegisterItem,
                      SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("RegisterStatusNotifierHost", "s", "", OnRegisterHost,
                      SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_PROPERTY("RegisteredStatusNotifierItems", "as", GetItems, 0, 0),
        SD_BUS_PROPERTY("IsStatusNotifierHostRegistered", "b", GetHostRegistered, 0, 0),
        SD_BUS_SIGNAL("StatusNotifierItemRegistered", "s", 0),
        SD_BUS_SIGNAL("StatusNotifierItemUnregistered", "s", 0),
        SD_BUS_SIGNAL("StatusNotifierHostRegistered", "", 0),
        SD_BUS_SIGNAL("StatusNotifierHostUnregistered", "", 0),
        SD_BUS_VTABLE_END,
    };
    // The counter starts at 0, so the descriptor stays unreadable until Stop writes to it.
    stopFd = eventfd(0, EFD_CLOEXEC);
    // The chain ends at the first failure and leaves the later members null. The name is requested
    // last, when the object and the signal match are in place. With flags 0 the request neither
    // queues nor replaces, so it fails if another watcher holds the name.
    const bool ready =
        stopFd >= 0 && sd_event_new(&event) >= 0 && sd_bus_open_user(&bus) >= 0 &&
        sd_bus_attach_event(bus, event, SD_EVENT_PRIORITY_NORMAL) >= 0 &&
        sd_event_add_io(
            event, nullptr, stopFd, EPOLLIN,
            [](sd_event_source* source, int, uint32_t, void*) {
                // The eventfd is left unread, since the loop ends here and Stop closes the
                // descriptor.
                return sd_event_exit(sd_event_source_get_event(source), 0);
            },
            nullptr) >= 0 &&
        sd_bus_add_object_vtable(bus, nullptr, watcherPath, watcherInterface, vtable, this) >= 0 &&
        sd_bus_match_signal(bus, nullptr, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                            "org.freedesktop.DBus", "NameOwnerChanged", OnNameOwnerChanged,
                            this) >= 0 &&
        sd_bus_request_name(bus, watcherName, 0) >= 0;
    // Stop also clears up a half-made start: no thread is joinable yet, and it copes with null
    // members.
    if (!ready) {
        Stop();
        return false;
    }
    thread = std::thread([this] { sd_event_loop(event); });
    return true;
}

// May be called again, as the destructor does after an explicit Stop: the members are reset to
// null or -1 on the way.
void SniWatcher::Stop() {
    if (thread.joinable()) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(stopFd, &one, sizeof(one));
        // No callback runs after the join, so the bus can be used from this thread.
        thread.join();
    }
    // Given up before the connection closes, so that a new watcher can take
    // the name at once.
    if (bus != nullptr) sd_bus_release_name(bus, watcherName);
    bus = sd_bus_flush_close_unref(bus);
    event = sd_event_unref(event);
    if (stopFd >= 0) close(stopFd);
    stopFd = -1;
    std::lock_guard<std::mutex> lock(mutex);
    items.clear();
}

// The condition is tested before sleeping, so an item registered earlier is returned at once. With
// several, the one registered first wins.
std::optional<std::string> SniWatcher::WaitForItem(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex);
    if (!changed.wait_for(lock, timeout, [this] { return !items.empty(); })) return std::nullopt;
    return items.front().service;
}

bool SniWatcher::WaitForNoItem(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, timeout, [this] { return items.empty(); });
}

int SniWatcher::Registrations() {
    std::lock_guard<std::mutex> lock(mutex);
    return registrations;
}

int SniWatcher::OnRegisterItem(sd_bus_message* call, void* userdata, sd_bus_error*) {
    auto& watcher = *static_cast<SniWatcher*>(userdata);
    const char* service = nullptr;
    const int read = sd_bus_message_read(call, "s", &service);
    if (read < 0) return read;
    const std::string owner = sd_bus_message_get_sender(call);
    {
        // The lock ends before the signal is sent, so waiters aren't held up by bus traffic.
        std::lock_guard<std::mutex> lock(watcher.mutex);
        ++watcher.registrations;
        // A repeated registration raises the count but adds no second entry.
        const bool known = std::any_of(watcher.items.begin(), watcher.items.end(),
                                       [&](const Item& item) { return item.service == service; });
        if (!known) watcher.items.push_back({service, owner});
    }
    watcher.changed.notify_all();
    sd_bus_emit_signal(watcher.bus, watcherPath, watcherInterface, "StatusNotifierItemRegistered",
                       "s", service);
    return sd_bus_reply_method_return(call, "");
}

int SniWatcher::OnRegisterHost(sd_bus_message* call, void*, sd_bus_error*) {
    return sd_bus_reply_method_return(call, "");
}

int SniWatcher::OnNameOwnerChanged(sd_bus_message* signal, void* userdata, sd_bus_error*) {
    auto& watcher = *static_cast<SniWatcher*>(userdata);
    const char* name = nullptr;
    const char* oldOwner = nullptr;
    const char* newOwner = nullptr;
    if (sd_bus_message_read(signal, "sss", &name, &oldOwner, &newOwner) < 0) return 0;
    // An empty new owner means the name has left the bus; a name gained or handed over is ignored.
    if (newOwner[0] != '\0') return 0;
    std::vector<std::string> gone;
    {
        std::lock_guard<std::mutex> lock(watcher.mutex);
        // The services are copied before the erase, because the signals below still need them.
        for (const Item& item : watcher.items) {
            if (item.owner == name || item.service == name) gone.push_back(item.service);
        }
        std::erase_if(watcher.items,
                      [&](const Item& item) { return item.owner == name || item.service == name; });
    }
    watcher.changed.notify_all();
    for (const std::string& service : gone) {
        sd_bus_emit_signal(watcher.bus, watcherPath, watcherInterface,
                           "StatusNotifierItemUnregistered", "s", service.c_str());
    }
    return 0;
}

int SniWatcher::GetItems(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
                         void* userdata, sd_bus_error*) {
    auto& watcher = *static_cast<SniWatcher*>(userdata);
    std::lock_guard<std::mutex> lock(watcher.mutex);
    int result = sd_bus_message_open_container(reply, 'a', "s");
    // After a failed append the rest are skipped and that error is returned.
    for (const Item& item : watcher.items) {
        if (result >= 0) result = sd_bus_message_append(reply, "s", item.service.c_str());
    }
    return result < 0 ? result : sd_bus_message_close_container(reply);
}

int SniWatcher::GetHostRegistered(sd_bus*, const char*, const char*, const char*,
                                  sd_bus_message* reply, void* userdata, sd_bus_error*) {
    return sd_bus_message_append(reply, "b", static_cast<SniWatcher*>(userdata)->hostRegistered);
}
