// Noticing the sound server's socket appear, so that a server that starts,
// or starts again, is connected to at once rather than at the next timed try.
//
// Provides: the path of the socket libpulse tries first (the unix path in
// PULSE_SERVER, else "native" in PULSE_RUNTIME_PATH or $XDG_RUNTIME_DIR/pulse),
// and a watch (inotify, on the main loop) on that socket's directory.
// Cannot: servers named otherwise (tcp, a list, client.conf's
// default-server), or a directory that does not exist when the watch starts;
// the timed tries still find those.
#pragma once

#include <string>

#include <pulse/mainloop-api.h>

// Empty when no single unix socket can be told.
std::string ServerSocketPath(const char* pulseServer, const char* runtimePath,
                             const char* xdgRuntimeDir);

class SocketWatch {
  public:
    // Calls appeared(userdata) on the main loop each time the socket is
    // created. Made and destroyed on the main loop, or under its lock.
    SocketWatch(pa_mainloop_api* api, const std::string& socketPath, void (*appeared)(void*),
                void* userdata);
    ~SocketWatch();
    SocketWatch(const SocketWatch&) = delete;
    SocketWatch& operator=(const SocketWatch&) = delete;

  private:
    static void OnReadable(pa_mainloop_api* api, pa_io_event* event, int fd,
                           pa_io_event_flags_t flags, void* self);

    pa_mainloop_api* api;
    std::string name;  // the socket's file name in the watched directory
    void (*appeared)(void*);
    void* userdata;
    int fd = -1;
    pa_io_event* event = nullptr;
};
