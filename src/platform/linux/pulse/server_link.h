// One libpulse connection's life: connecting, subscribing, losing the server
// and connecting again, for the layer's connections (pulse_server.h,
// stream_server.h), each of which owns one.
//
// The context calls itself "Oviquel" and never starts a server. Once ready
// it subscribes to the owner's events and the owner asks for its lists; when
// the server goes away the owner is told and says how to try again: soon (a
// growing delay, at once when the server's socket appears, socket_watch.h),
// slowly (a fixed long delay), or not at all. Dead contexts, and the owner's
// dead streams, are released outside their own callbacks.
//
// Threads: made anywhere; every other call on the main loop thread or under
// its lock. Cannot: wait for the server, or start one.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <pulse/context.h>
#include <pulse/mainloop-api.h>
#include <pulse/stream.h>
#include <pulse/subscribe.h>

#include "platform/linux/pulse/socket_watch.h"

// What the program's own connections and streams call themselves.
constexpr const char* ownApplicationId = "oviquel";

class ServerLink {
  public:
    enum class Retry { never, soon, slowly };
    struct Delays {
        int firstMs;    // the first try after a loss
        int longestMs;  // each later one doubles, up to this
        int slowMs;     // for Retry::slowly
    };
    struct Hooks {
        // A new context is about to connect.
        std::function<void()> connecting;
        // Connected and subscribed: the owner asks for its lists.
        std::function<void(pa_context*)> fillLists;
        // The connection is gone, or could not be made (error PA_OK when no
        // context was made); may be told twice of one failure.
        std::function<Retry(int error)> lost;
        // Whether a socket that appears is tried at once.
        std::function<bool()> retryWanted;
    };

    ServerLink(pa_mainloop_api* api, Delays delays, pa_subscription_mask_t events,
               pa_context_subscribe_cb_t onEvent, void* owner, Hooks hooks);
    ServerLink(const ServerLink&) = delete;
    ServerLink& operator=(const ServerLink&) = delete;

    // Watches the socket and makes the first try.
    void Start();
    // Disconnects and releases everything; before the main loop is freed.
    void Close();

    pa_context* Context() const { return context; }
    bool Ready() const;
    void ScheduleRetry(Retry retry);
    // The connection is whole: the next loss is tried again at the first delay.
    void ResetDelay() { retryDelayMs = 0; }
    void ReapLater(pa_stream* dead);

  private:
    void Connect();
    void Lose();
    void ReapLater(pa_context* dead);
    void ScheduleReap();
    void Reap();
    static void OnContextState(pa_context* context, void* self);
    static void OnRetry(pa_mainloop_api* api, pa_time_event* event, const struct timeval* tv,
                        void* self);
    static void OnSocketAppeared(void* self);
    static void OnReap(pa_mainloop_api* api, void* self);

    pa_mainloop_api* api;
    const Delays delays;
    const pa_subscription_mask_t events;
    const pa_context_subscribe_cb_t onEvent;
    void* const owner;
    const Hooks hooks;

    pa_context* context = nullptr;
    pa_time_event* retryTimer = nullptr;
    std::unique_ptr<SocketWatch> socketWatch;
    int retryDelayMs = 0;
    bool reapScheduled = false;
    std::vector<pa_context*> deadContexts;
    std::vector<pa_stream*> deadStreams;
};
