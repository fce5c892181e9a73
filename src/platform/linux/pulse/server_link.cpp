// One libpulse connection's life; see server_link.h.
#include "platform/linux/pulse/server_link.h"

#include <algorithm>
#include <cstdlib>

#include <pulse/error.h>
#include <pulse/operation.h>
#include <pulse/proplist.h>
#include <pulse/timeval.h>

// Keeps its own copies of the delays and hooks and contacts nothing yet; the first try waits for
// Start.
ServerLink::ServerLink(pa_mainloop_api* api, Delays delays, pa_subscription_mask_t events,
                       pa_context_subscribe_cb_t onEvent, void* owner, Hooks hooks)
    : api(api),
      delays(delays),
      events(events),
      onEvent(onEvent),
      owner(owner),
      hooks(std::move(hooks)) {}

void ServerLink::Start() {
    // The watch is set up before the first try, so a socket created from here on is noticed. The
    // three variables are read at this point and kept as one path; a later change to the
    // environment has no effect.
    socketWatch = std::make_unique<SocketWatch>(
        api,
        ServerSocketPath(std::getenv("PULSE_SERVER"), std::getenv("PULSE_RUNTIME_PATH"),
                         std::getenv("XDG_RUNTIME_DIR")),
        OnSocketAppeared, this);
    Connect();
}

void ServerLink::Close() {
    if (context != nullptr) {
        // Disconnecting changes the context's state. With OnContextState still attached, that
        // would run Lose and arm a new retry in the middle of closing.
        pa_context_set_state_callback(context, nullptr, nullptr);
        pa_context_set_subscribe_callback(context, nullptr, nullptr);
        pa_context_disconnect(context);
        pa_context_unref(context);
        context = nullptr;
    }
    socketWatch.reset();
    if (retryTimer != nullptr) api->time_free(retryTimer);
    retryTimer = nullptr;
    // Releases what was parked for OnReap without waiting for another turn of the loop. An OnReap
    // still pending would find both lists empty.
    Reap();
}

// A context exists from the moment a try begins, so a non-null pointer alone does not mean that
// requests can be sent.
bool ServerLink::Ready() const {
    return context != nullptr && pa_context_get_state(context) == PA_CONTEXT_READY;
}

// Expects context to be null: the pointer is overwritten here, and an old one would be lost
// without release. OnRetry and OnSocketAppeared check this first.
void ServerLink::Connect() {
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Oviquel");
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, ownApplicationId);
    context = pa_context_new_with_proplist(api, nullptr, properties);
    pa_proplist_free(properties);
    if (context == nullptr) {
        Lose();
        return;
    }
    hooks.connecting();
    pa_context_set_state_callback(context, OnContextState, this);
    // Never start a server ourselves: no server means no devices.
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) Lose();
}

void ServerLink::OnContextState(pa_context* context, void* userdata) {
    auto* self = static_cast<ServerLink*>(userdata);
    switch (pa_context_get_state(context)) {
        case PA_CONTEXT_READY: {
            pa_context_set_subscribe_callback(context, self->onEvent, self->owner);
            pa_operation* subscribed =
                pa_context_subscribe(context, self->events, nullptr, nullptr);
            // Gives up our reference only; the subscription request carries on without it.
            if (subscribed != nullptr) pa_operation_unref(subscribed);
            // Subscribed first, so nothing that changes while the lists come in is missed.
            self->hooks.fillLists(context);
            break;
        }
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            self->Lose();
            break;
        default:
            break;
    }
}

// A failing connect may report the failure twice: the owner hears of both.
void ServerLink::Lose() {
    int error = PA_OK;
    if (context != nullptr) {
        // The code is read while the context is still ours. On a second report of the same failure
        // context is already null, and the owner gets PA_OK.
        error = pa_context_errno(context);
        pa_context_set_state_callback(context, nullptr, nullptr);
        pa_context_set_subscribe_callback(context, nullptr, nullptr);
        // Lose can run inside this context's own state callback, or while pa_context_connect is
        // still working on it, so the last reference is not dropped here.
        ReapLater(context);
        context = nullptr;
    }
    ScheduleRetry(hooks.lost(error));
}

// With firstMs 500 and longestMs 3000, successive losses wait 500, 1000, 2000, 3000 and 3000 ms,
// until ResetDelay or an appearing socket sets the delay back to 0.
void ServerLink::ScheduleRetry(Retry retry) {
    if (retry == Retry::never) return;
    retryDelayMs = retry == Retry::slowly ? delays.slowMs
                   : retryDelayMs == 0    ? delays.firstMs
                                          : std::min(retryDelayMs * 2, delays.longestMs);
    struct timeval when;
    // The cast comes before the multiplication, so the microseconds are worked out in pa_usec_t
    // and not in int.
    pa_timeval_add(pa_gettimeofday(&when), static_cast<pa_usec_t>(retryDelayMs) * PA_USEC_PER_MSEC);
    if (retryTimer == nullptr) {
        retryTimer = api->time_new(api, &when, OnRetry, this);
    } else {
        api->time_restart(retryTimer, &when);
    }
}

void ServerLink::OnRetry(pa_mainloop_api* api, pa_time_event*, const struct timeval*,
                         void* userdata) {
    auto* self = static_cast<ServerLink*>(userdata);
    api->time_restart(self->retryTimer, nullptr);  // disarmed until needed again
    self->Reap();
    // A context may exist by now, because OnSocketAppeared connects without disarming the timer.
    if (self->context == nullptr) self->Connect();
}

// A server's socket has just appeared: it is tried now, not at the next
// timed try. Nothing to do while connected or while a try is under way.
void ServerLink::OnSocketAppeared(void* userdata) {
    auto* self = static_cast<ServerLink*>(userdata);
    if (self->context != nullptr || !self->hooks.retryWanted()) return;
    // If this try fails too, the wait starts again at firstMs.
    self->retryDelayMs = 0;
    self->Reap();
    self->Connect();
}

// Contexts and streams are released outside their own callbacks.
void ServerLink::ReapLater(pa_context* dead) {
    deadContexts.push_back(dead);
    ScheduleReap();
}

void ServerLink::ReapLater(pa_stream* dead) {
    deadStreams.push_back(dead);
    ScheduleReap();
}

void ServerLink::ScheduleReap() {
    // One pending OnReap serves whatever is parked before it runs.
    if (reapScheduled) return;
    reapScheduled = true;
    pa_mainloop_api_once(api, OnReap, this);
}

void ServerLink::OnReap(pa_mainloop_api*, void* userdata) {
    auto* self = static_cast<ServerLink*>(userdata);
    // Cleared before the release, so something parked from here on gets a pass of its own.
    self->reapScheduled = false;
    self->Reap();
}

// Gives back the one reference each parked entry stands for, streams before the contexts they were
// made on. It must not be called from a callback of a parked object.
void ServerLink::Reap() {
    for (pa_stream* stream : deadStreams) pa_stream_unref(stream);
    deadStreams.clear();
    for (pa_context* dead : deadContexts) pa_context_unref(dead);
    deadContexts.clear();
}
