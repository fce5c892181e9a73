/*
 * Works out where the sound server's unix socket is expected and tells the owner when a file of
 * that name turns up. ServerSocketPath gives a path or an empty string, and the constructor splits
 * the path into a directory to watch and a name to look for. A path without a name leaves the
 * watch idle, with no descriptor and no event. Otherwise the main loop runs OnReadable when
 * inotify has news, and a matching name leads to the owner's callback.
 */
#include "platform/linux/pulse/socket_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>
#include <string_view>

std::string ServerSocketPath(const char* pulseServer, const char* runtimePath,
                             const char* xdgRuntimeDir) {
    if (pulseServer != nullptr && *pulseServer != '\0') {
        const std::string_view server = pulseServer;
        // Drops the five characters of the prefix and keeps the slash: "unix:/tmp/s" gives
        // "/tmp/s".
        if (server.starts_with("unix:/")) return std::string(server.substr(5));
        if (server.starts_with('/') && server.find(' ') == std::string_view::npos) {
            return std::string(server);
        }
        return "";  // tcp, a host, a list
    }
    if (runtimePath != nullptr && *runtimePath != '\0') return std::string(runtimePath) + "/native";
    if (xdgRuntimeDir != nullptr && *xdgRuntimeDir != '\0') {
        return std::string(xdgRuntimeDir) + "/pulse/native";
    }
    return "";
}

SocketWatch::SocketWatch(pa_mainloop_api* loopApi, const std::string& socketPath,
                         void (*onAppeared)(void*), void* data)
    : api(loopApi), appeared(onAppeared), userdata(data) {
    const size_t slash = socketPath.rfind('/');
    if (slash == std::string::npos || slash + 1 == socketPath.size()) return;
    name = socketPath.substr(slash + 1);
    const std::string directory = slash == 0 ? "/" : socketPath.substr(0, slash);
    fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return;
    // The directory is watched because the socket itself may not exist yet; IN_MOVED_TO catches
    // one renamed into place.
    if (inotify_add_watch(fd, directory.c_str(), IN_CREATE | IN_MOVED_TO) < 0) {
        close(fd);
        fd = -1;
        return;
    }
    event = api->io_new(api, fd, PA_IO_EVENT_INPUT, OnReadable, this);
}

SocketWatch::~SocketWatch() {
    // The event refers to the descriptor, so it goes first.
    if (event != nullptr) api->io_free(event);
    if (fd >= 0) close(fd);
}

void SocketWatch::OnReadable(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t,
                             void* userdata) {
    auto* self = static_cast<SocketWatch*>(userdata);
    alignas(inotify_event) char buffer[4096];
    bool created = false;
    // The descriptor does not block: once drained, read returns -1 and the loop ends.
    for (ssize_t got; (got = read(fd, buffer, sizeof(buffer))) > 0;) {
        for (ssize_t at = 0; at < got;) {
            const auto* change = reinterpret_cast<const inotify_event*>(buffer + at);
            if (change->len > 0 && self->name == change->name) created = true;
            // Records vary in length: a fixed head, then len bytes of padded name.
            at += static_cast<ssize_t>(sizeof(inotify_event) + change->len);
        }
    }
    // Several matches in one batch make one call.
    if (created) self->appeared(self->userdata);
}
