// Desktop notifications over org.freedesktop.Notifications on the session bus.
//
// Provides: ShowNotification as Notify with the program's name, no icon, the
// title as summary and the body, replacing the notification this run showed
// last (its id, as the server returned it), with the server's own timeout.
// The user-interface thread only hands the message over: a thread of this
// layer, on a bus connection of its own (opened at the first message), sends
// it and takes the answer, so a server that hangs (stopped, swapping) never
// holds the window up. One message is sent at a time; those that come
// meanwhile wait, and only the newest of them is sent, since each replaces
// the one before. A call that fails or is not answered within notifyTimeout
// (no server, an activation that fails, a stopped server) is told in one
// line, the first time after a success; messages are then dropped, and the
// server is tried again only after retryPause. A server that comes later is
// used from then on.
// Cannot: actions, icons, hints.
#include "platform/notifications.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace {

constexpr const char* serverName = "org.freedesktop.Notifications";
constexpr const char* serverPath = "/org/freedesktop/Notifications";
constexpr uint64_t notifyTimeout = 2'000'000;  // microseconds
constexpr std::chrono::seconds retryPause(30);

using Clock = std::chrono::steady_clock;

struct Message {
    std::string title;
    std::string body;
};

// The sending thread's state; pending and stopping are shared with the
// user-interface thread under mutex, the rest is the sending thread's.
struct Sender {
    std::mutex mutex;
    std::optional<Message> pending;
    bool stopping = false;
    int wake = -1;  // an eventfd: a message came, or the end

    std::thread thread;
    sd_bus* bus = nullptr;
    uint32_t shownId = 0;  // 0: none yet, which the server reads as "a new one"
    bool inFlight = false;
    bool failureTold = false;
    Clock::time_point pausedUntil = {};
};

Sender* sender = nullptr;  // the user-interface thread's handle

void Fail(Sender& s, const char* why) {
    s.pausedUntil = Clock::now() + retryPause;
    if (s.failureTold) return;
    s.failureTold = true;
    std::printf("No notification server (%s): changes made with hotkeys are not announced.\n", why);
    std::fflush(stdout);
}

int OnReply(sd_bus_message* reply, void* user, sd_bus_error*) {
    Sender& s = *static_cast<Sender*>(user);
    s.inFlight = false;
    if (sd_bus_message_is_method_error(reply, nullptr)) {
        const sd_bus_error* error = sd_bus_message_get_error(reply);
        Fail(s, error != nullptr && error->name != nullptr ? error->name : "an error");
        return 0;
    }
    uint32_t id = 0;
    if (sd_bus_message_read(reply, "u", &id) >= 0) s.shownId = id;
    s.failureTold = false;
    return 0;
}

void Send(Sender& s, const Message& message) {
    if (s.bus == nullptr && sd_bus_open_user(&s.bus) < 0) {
        s.bus = nullptr;
        Fail(s, "no session bus");
        return;
    }
    sd_bus_message* call = nullptr;
    int result =
        sd_bus_message_new_method_call(s.bus, &call, serverName, serverPath, serverName, "Notify");
    if (result >= 0) {
        result = sd_bus_message_append(call, "susss", "Oviquel", s.shownId, "",
                                       message.title.c_str(), message.body.c_str());
    }
    if (result >= 0) result = sd_bus_message_append(call, "as", 0);
    if (result >= 0) result = sd_bus_message_append(call, "a{sv}", 0);
    if (result >= 0) result = sd_bus_message_append(call, "i", -1);
    // Floating: the reply's slot goes with the connection.
    if (result >= 0) result = sd_bus_call_async(s.bus, nullptr, call, OnReply, &s, notifyTimeout);
    sd_bus_message_unref(call);
    if (result >= 0) {
        s.inFlight = true;
    } else {
        Fail(s, "the bus refused the call");
    }
}

void Run(Sender* running) {
    Sender& s = *running;
    for (;;) {
        std::optional<Message> message;
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            if (s.stopping) break;
            if (Clock::now() < s.pausedUntil) {
                s.pending.reset();  // told already; a later one is tried after the pause
            } else if (!s.inFlight) {
                message = std::exchange(s.pending, std::nullopt);
            }
        }
        if (message) Send(s, *message);

        pollfd fds[2] = {{s.wake, POLLIN, 0}, {-1, 0, 0}};
        int wait = -1;  // milliseconds
        if (s.bus != nullptr) {
            fds[1].fd = sd_bus_get_fd(s.bus);
            fds[1].events = static_cast<short>(sd_bus_get_events(s.bus));
            uint64_t until = 0;  // CLOCK_MONOTONIC microseconds, or UINT64_MAX
            if (sd_bus_get_timeout(s.bus, &until) >= 0 && until != UINT64_MAX) {
                timespec now = {};
                clock_gettime(CLOCK_MONOTONIC, &now);
                const uint64_t nowUs = static_cast<uint64_t>(now.tv_sec) * 1'000'000 +
                                       static_cast<uint64_t>(now.tv_nsec) / 1000;
                wait = until > nowUs ? static_cast<int>((until - nowUs + 999) / 1000) : 0;
            }
        }
        poll(fds, s.bus != nullptr ? 2 : 1, wait);
        if ((fds[0].revents & POLLIN) != 0) {
            eventfd_t count = 0;
            eventfd_read(s.wake, &count);
        }
        if (s.bus == nullptr) continue;
        int processed = 0;
        while ((processed = sd_bus_process(s.bus, nullptr)) > 0) {
        }
        if (processed < 0) {
            // The connection broke: the next message opens another.
            s.bus = sd_bus_flush_close_unref(s.bus);
            s.inFlight = false;
        }
    }
    s.bus = sd_bus_flush_close_unref(s.bus);
}

}  // namespace

void StartNotifications(GLFWwindow*) {}

void ShowNotification(const std::string& title, const std::string& body) {
    if (sender == nullptr) {
        const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wake < 0) return;
        sender = new Sender;
        sender->wake = wake;
        sender->thread = std::thread(Run, sender);
    }
    {
        std::lock_guard<std::mutex> lock(sender->mutex);
        sender->pending = Message{title, body};
    }
    eventfd_write(sender->wake, 1);
}

void StopNotifications() {
    if (sender == nullptr) return;
    {
        std::lock_guard<std::mutex> lock(sender->mutex);
        sender->stopping = true;
    }
    eventfd_write(sender->wake, 1);
    sender->thread.join();
    close(sender->wake);
    delete std::exchange(sender, nullptr);
}
