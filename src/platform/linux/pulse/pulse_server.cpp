// The sound server connection and its mirror; see pulse_server.h.
#include "platform/linux/pulse/pulse_server.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <pulse/error.h>
#include <pulse/mainloop-api.h>
#include <pulse/operation.h>
#include <pulse/proplist.h>
#include <pulse/timeval.h>

#include "platform/linux/pulse/device_kind.h"
#include "platform/linux/pulse/endpoint_state.h"
#include "platform/linux/pulse/loop_lock.h"
#include "platform/volume_range.h"

namespace {

// Long enough for a busy server on a loaded machine, short enough that a
// hung one does not freeze start-up for long.
constexpr auto connectTimeout = std::chrono::seconds(3);
constexpr int firstRetryMs = 100;
// A server that comes back (a restart, a late start at login) is found within
// this; a try costs a failed connect on a local socket.
constexpr int longestRetryMs = 500;
// A server that connects but whose lists cannot be read (a device description
// of 64 KiB or more breaks libpulse's reading of them: "Protocol error") fails
// the same way at every try until the device goes; tried this seldom instead.
constexpr int unreadableRetryMs = 10'000;
constexpr Role roles[] = {Role::console, Role::multimedia, Role::communications};

std::mutex currentMutex;
std::weak_ptr<PulseServer> current;

void Forget(pa_operation* operation) {
    if (operation != nullptr) pa_operation_unref(operation);
}

float VolumeScalar(const pa_cvolume& volume) {
    if (volume.channels == 0) return 0.0f;
    // Above 1.0 when boosted past 100 %, as the desktop's mixer allows: the
    // interface shows it as a full slider and leaves it alone until moved.
    return static_cast<float>(pa_cvolume_max(&volume)) / PA_VOLUME_NORM;
}

// The first connection's failures that mean no server is there (yet): nothing
// listens on the socket, or it died or stalled while we connected.
bool ServerMissing(int error) {
    return error == PA_ERR_CONNECTIONREFUSED || error == PA_ERR_NOENTITY ||
           error == PA_ERR_TIMEOUT || error == PA_ERR_CONNECTIONTERMINATED;
}

std::string Description(const char* description, const char* name) {
    return description != nullptr && *description != '\0' ? description : name;
}

template <class DeviceInfo>  // pa_sink_info or pa_source_info
void SetKind(Endpoint& endpoint, const DeviceInfo& info) {
    const char* port = info.active_port != nullptr ? info.active_port->name : nullptr;
    const DeviceKind kind =
        DeviceKindOf(DeviceKindPropertiesOf(info.proplist, port), endpoint.flow);
    endpoint.formFactor = kind.formFactor;
    endpoint.bluetooth = kind.bluetooth;
}

int FlowIndex(Flow flow) {
    return flow == Flow::playback ? 0 : 1;
}

}  // namespace

// ---- Lifetime ---------------------------------------------------------------

std::shared_ptr<PulseServer> PulseServer::Acquire(AudioResult* result) {
    std::lock_guard<std::mutex> lock(currentMutex);
    std::shared_ptr<PulseServer> server = current.lock();
    if (server == nullptr) {
        server = std::make_shared<PulseServer>();
        const AudioResult started = server->Start();
        if (AudioFailed(started)) {
            *result = started;
            return nullptr;
        }
        current = server;
    }
    *result = 0;
    return server;
}

PulseServer::PulseServer()
    : loop(pa_threaded_mainloop_new()), api(pa_threaded_mainloop_get_api(loop)) {
    pa_threaded_mainloop_set_name(loop, "sound-server");
}

PulseServer::~PulseServer() {
    {
        LoopLock lock(loop);
        for (auto& [id, endpoint] : endpoints) {
            if (endpoint->peakStream == nullptr) continue;
            pa_stream_set_read_callback(endpoint->peakStream, nullptr, nullptr);
            pa_stream_set_state_callback(endpoint->peakStream, nullptr, nullptr);
            pa_stream_disconnect(endpoint->peakStream);
            pa_stream_unref(endpoint->peakStream);
            endpoint->peakStream = nullptr;
        }
        if (context != nullptr) {
            pa_context_set_state_callback(context, nullptr, nullptr);
            pa_context_set_subscribe_callback(context, nullptr, nullptr);
            pa_context_disconnect(context);
            pa_context_unref(context);
            context = nullptr;
        }
        socketWatch.reset();
        for (auto& [ticket, pending] : switches) {
            if (pending.timer != nullptr) api->time_free(pending.timer);
        }
        switches.clear();
        for (auto& [id, pending] : choices) {
            if (pending.timer != nullptr) api->time_free(pending.timer);
        }
        choices.clear();
        if (retryTimer != nullptr) api->time_free(retryTimer);
        if (peakTimer != nullptr) api->time_free(peakTimer);
        Reap();
    }
    pa_threaded_mainloop_stop(loop);
    pa_threaded_mainloop_free(loop);
}

// No server yet, or one that has not answered yet, is waited for in the
// background (the lists are empty until it comes); a server that refuses us
// is a failure.
AudioResult PulseServer::Start() {
    if (pa_threaded_mainloop_start(loop) < 0) return audio_codes::serviceNotRunning;
    {
        LoopLock lock(loop);
        socketWatch = std::make_unique<SocketWatch>(
            api,
            ServerSocketPath(std::getenv("PULSE_SERVER"), std::getenv("PULSE_RUNTIME_PATH"),
                             std::getenv("XDG_RUNTIME_DIR")),
            OnSocketAppeared, this);
        Connect();
    }
    {
        std::unique_lock<std::mutex> lock(mutex);
        linkChanged.wait_for(lock, connectTimeout, [&] { return link != Link::connecting; });
    }
    // Both locks: the main loop cannot lose or finish the connection meanwhile.
    {
        LoopLock loopLock(loop);
        std::lock_guard<std::mutex> lock(mutex);
        if (link == Link::ready) return 0;
        if (link == Link::failed && !ServerMissing(firstError) && !unreadable) {
            return audio_codes::serviceNotRunning;  // the destructor tears down what was started
        }
        link = Link::lost;
        // A connect still under way retries by itself should it fail.
        if (context == nullptr) ScheduleReconnect();
        if (unreadable) return 0;  // its own line has said why
    }
    std::printf("Waiting for a sound server: the lists fill once PulseAudio or PipeWire runs.\n");
    std::fflush(stdout);
    return 0;
}

bool PulseServer::ContextReady() const {
    return context != nullptr && pa_context_get_state(context) == PA_CONTEXT_READY;
}

bool PulseServer::Connected() {
    std::lock_guard<std::mutex> lock(mutex);
    return link == Link::ready;
}

// ---- Connection (main loop) ---------------------------------------------------

void PulseServer::Connect() {
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Oviquel");
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, "oviquel");
    context = pa_context_new_with_proplist(api, nullptr, properties);
    pa_proplist_free(properties);
    if (context == nullptr) {
        LoseConnection();
        return;
    }
    syncPending = 0;
    pa_context_set_state_callback(context, OnContextState, this);
    // Never start a server ourselves: no server means no devices.
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        LoseConnection();
    }
}

void PulseServer::OnContextState(pa_context* context, void* userdata) {
    auto* self = static_cast<PulseServer*>(userdata);
    switch (pa_context_get_state(context)) {
        case PA_CONTEXT_READY: {
            pa_context_set_subscribe_callback(context, OnSubscription, self);
            Forget(
                pa_context_subscribe(context,
                                     static_cast<pa_subscription_mask_t>(
                                         PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE |
                                         PA_SUBSCRIPTION_MASK_CARD | PA_SUBSCRIPTION_MASK_SERVER),
                                     nullptr, nullptr));
            // Subscribed first, so nothing that changes while the lists come in is missed.
            self->syncPending = 4;
            Forget(pa_context_get_card_info_list(context, OnCardList, self));
            Forget(pa_context_get_sink_info_list(context, OnSinkList, self));
            Forget(pa_context_get_source_info_list(context, OnSourceList, self));
            Forget(pa_context_get_server_info(context, OnServerInfoSync, self));
            break;
        }
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            self->LoseConnection();
            break;
        default:
            break;
    }
}

// The changes seen while the lists came in go out together, once the mirror
// is whole and calls are answered: a client that rebuilds on the first of them
// sees every device and the defaults.
void PulseServer::SyncDone() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        link = Link::ready;
    }
    linkChanged.notify_all();
    retryDelayMs = 0;
    unreadable = false;
    unreadableTold = false;
    notifications.Post(std::move(heldEvents));
    heldEvents.clear();
    ReconcilePeakStreams();  // reopens the meters that were read before a reconnection
}

// Idempotent: a failing connect may report the failure twice.
void PulseServer::LoseConnection() {
    const bool whileListing = syncPending > 0;
    // What the lost connection's lists brought is taken back by the removals below.
    syncPending = 0;
    heldEvents.clear();
    if (context != nullptr) {
        const int error = pa_context_errno(context);
        if (firstError == PA_OK) firstError = error;
        if (whileListing) ListsUnreadable(error);
        pa_context_set_state_callback(context, nullptr, nullptr);
        pa_context_set_subscribe_callback(context, nullptr, nullptr);
        ReapLater(context);
        context = nullptr;
    }
    Events events;
    bool firstConnect = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        firstConnect = link == Link::connecting || link == Link::failed;
        for (auto& [id, endpoint] : endpoints) {
            if (endpoint->present) MarkAbsent(*endpoint, events);
        }
        cardNames.clear();
        for (const auto& [name, card] : cards) {
            events.push_back({EndpointEvent::Kind::cardRemoved, name});
        }
        cards.clear();
        ports.clear();
        SettleChoices(events);
        defaultSinkName.clear();
        defaultSourceName.clear();
        AnnounceDefaults(events);
        link = firstConnect ? Link::failed : Link::lost;
    }
    linkChanged.notify_all();
    Publish(events);
    // A server that never answered is not waited for: the caller gets an error.
    if (!firstConnect) ScheduleReconnect();
}

// Connected, and lost while the lists came in: told once, with the server's
// error, until a connection is whole again.
void PulseServer::ListsUnreadable(int error) {
    unreadable = true;
    if (unreadableTold) return;
    unreadableTold = true;
    std::printf(
        "The sound server's devices could not be read (%s); the lists stay empty and it is tried "
        "again every %d seconds.\n",
        pa_strerror(error), unreadableRetryMs / 1000);
    std::fflush(stdout);
}

void PulseServer::ScheduleReconnect() {
    retryDelayMs = unreadable          ? unreadableRetryMs
                   : retryDelayMs == 0 ? firstRetryMs
                                       : std::min(retryDelayMs * 2, longestRetryMs);
    struct timeval when;
    pa_timeval_add(pa_gettimeofday(&when), static_cast<pa_usec_t>(retryDelayMs) * PA_USEC_PER_MSEC);
    if (retryTimer == nullptr) {
        retryTimer = api->time_new(api, &when, OnRetry, this);
    } else {
        api->time_restart(retryTimer, &when);
    }
}

void PulseServer::OnRetry(pa_mainloop_api* api, pa_time_event*, const struct timeval*,
                          void* userdata) {
    auto* self = static_cast<PulseServer*>(userdata);
    api->time_restart(self->retryTimer, nullptr);  // disarmed until needed again
    self->Reap();
    if (self->context == nullptr) self->Connect();
}

// A server's socket has just appeared: it is tried now, not at the next
// timed try. Nothing to do while connected or while a try is under way.
void PulseServer::OnSocketAppeared(void* userdata) {
    auto* self = static_cast<PulseServer*>(userdata);
    if (self->context != nullptr) return;
    {
        std::lock_guard<std::mutex> lock(self->mutex);
        if (self->link != Link::lost) return;  // a failed start: nobody waits
    }
    self->retryDelayMs = 0;
    self->Reap();
    self->Connect();
}

// Contexts and streams are released outside their own callbacks.
void PulseServer::ReapLater(pa_context* dead) {
    deadContexts.push_back(dead);
    if (!reapScheduled) {
        reapScheduled = true;
        pa_mainloop_api_once(api, OnReap, this);
    }
}

void PulseServer::ReapLater(pa_stream* dead) {
    deadStreams.push_back(dead);
    if (!reapScheduled) {
        reapScheduled = true;
        pa_mainloop_api_once(api, OnReap, this);
    }
}

void PulseServer::OnReap(pa_mainloop_api*, void* userdata) {
    auto* self = static_cast<PulseServer*>(userdata);
    self->reapScheduled = false;
    self->Reap();
}

void PulseServer::Reap() {
    for (pa_stream* stream : deadStreams) pa_stream_unref(stream);
    deadStreams.clear();
    for (pa_context* dead : deadContexts) pa_context_unref(dead);
    deadContexts.clear();
}

// ---- The mirror (main loop) -----------------------------------------------------

void PulseServer::OnSubscription(pa_context* context, pa_subscription_event_type_t type,
                                 uint32_t index, void* userdata) {
    auto* self = static_cast<PulseServer*>(userdata);
    const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const bool removed = (type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_REMOVE;
    switch (facility) {
        case PA_SUBSCRIPTION_EVENT_SINK:
            if (removed) {
                self->RemoveByIndex(self->sinksByIndex, index);
            } else {
                Forget(pa_context_get_sink_info_by_index(context, index, OnSinkInfo, self));
            }
            break;
        case PA_SUBSCRIPTION_EVENT_SOURCE:
            if (removed) {
                self->RemoveByIndex(self->sourcesByIndex, index);
            } else {
                Forget(pa_context_get_source_info_by_index(context, index, OnSourceInfo, self));
            }
            break;
        case PA_SUBSCRIPTION_EVENT_CARD:
            if (removed) {
                self->RemoveCard(index);
            } else {
                Forget(pa_context_get_card_info_by_index(context, index, OnCardInfo, self));
            }
            break;
        case PA_SUBSCRIPTION_EVENT_SERVER:
            Forget(pa_context_get_server_info(context, OnServerInfo, self));
            break;
        default:
            break;
    }
}

void PulseServer::OnSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* self) {
    if (eol == 0 && info != nullptr) static_cast<PulseServer*>(self)->UpdateSink(*info);
}

void PulseServer::OnSourceInfo(pa_context*, const pa_source_info* info, int eol, void* self) {
    if (eol == 0 && info != nullptr) static_cast<PulseServer*>(self)->UpdateSource(*info);
}

void PulseServer::OnCardInfo(pa_context*, const pa_card_info* info, int eol, void* self) {
    if (eol == 0 && info != nullptr) static_cast<PulseServer*>(self)->UpdateCard(*info);
}

void PulseServer::OnServerInfo(pa_context*, const pa_server_info* info, void* self) {
    if (info != nullptr) static_cast<PulseServer*>(self)->UpdateServer(*info);
}

void PulseServer::OnSinkList(pa_context* context, const pa_sink_info* info, int eol, void* self) {
    OnSinkInfo(context, info, eol, self);
    if (eol != 0) static_cast<PulseServer*>(self)->ListDone();
}

void PulseServer::OnSourceList(pa_context* context, const pa_source_info* info, int eol,
                               void* self) {
    OnSourceInfo(context, info, eol, self);
    if (eol != 0) static_cast<PulseServer*>(self)->ListDone();
}

void PulseServer::OnCardList(pa_context* context, const pa_card_info* info, int eol, void* self) {
    OnCardInfo(context, info, eol, self);
    if (eol != 0) static_cast<PulseServer*>(self)->ListDone();
}

void PulseServer::OnServerInfoSync(pa_context* context, const pa_server_info* info, void* self) {
    OnServerInfo(context, info, self);
    static_cast<PulseServer*>(self)->ListDone();
}

void PulseServer::ListDone() {
    if (syncPending > 0 && --syncPending == 0) SyncDone();
}

void PulseServer::UpdateSink(const pa_sink_info& info) {
    Events events;
    {
        std::lock_guard<std::mutex> lock(mutex);
        Endpoint& endpoint = EndpointFor(EndpointKind::sink, info.name);
        SetKind(endpoint, info);
        Upsert(endpoint, info.index, Description(info.description, info.name),
               EndpointStateOf(info), &info.volume, info.mute != 0,
               info.monitor_source_name != nullptr ? info.monitor_source_name : "", events);
        sinksByIndex[info.index] = &endpoint;
        UpdatePorts(endpoint.id, info, events);
        AnnounceDefaults(events);
    }
    Publish(events);
}

void PulseServer::UpdateSource(const pa_source_info& info) {
    // A monitor is the other side of a sink: it is metered, never listed.
    if (info.monitor_of_sink != PA_INVALID_INDEX) return;
    Events events;
    {
        std::lock_guard<std::mutex> lock(mutex);
        Endpoint& endpoint = EndpointFor(EndpointKind::source, info.name);
        SetKind(endpoint, info);
        Upsert(endpoint, info.index, Description(info.description, info.name),
               EndpointStateOf(info), &info.volume, info.mute != 0, info.name, events);
        sourcesByIndex[info.index] = &endpoint;
        UpdatePorts(endpoint.id, info, events);
        AnnounceDefaults(events);
    }
    Publish(events);
}

void PulseServer::UpdateCard(const pa_card_info& info) {
    const CardSides sides = DisabledCardSides(info);
    const std::string description =
        Description(pa_proplist_gets(info.proplist, PA_PROP_DEVICE_DESCRIPTION), info.name);
    Events events;
    {
        std::lock_guard<std::mutex> lock(mutex);
        cardNames[info.index] = info.name;
        KeepCard(CardListingOf(info, description), events);
        const std::pair<EndpointKind, bool> parts[] = {{EndpointKind::cardSink, sides.render},
                                                       {EndpointKind::cardSource, sides.capture}};
        for (const auto& [kind, listed] : parts) {
            if (listed) {
                Upsert(EndpointFor(kind, info.name), info.index, description,
                       EndpointState::disabled, nullptr, false, "", events);
            } else {
                MarkAbsentIfPresent(kind, info.name, events);
            }
        }
    }
    Publish(events);
}

void PulseServer::UpdateServer(const pa_server_info& info) {
    Events events;
    {
        std::lock_guard<std::mutex> lock(mutex);
        defaultSinkName = info.default_sink_name != nullptr ? info.default_sink_name : "";
        defaultSourceName = info.default_source_name != nullptr ? info.default_source_name : "";
        AnnounceDefaults(events);
    }
    Publish(events);
}

Endpoint& PulseServer::EndpointFor(EndpointKind kind, const std::string& name) {
    const std::string id = MakeEndpointId(kind, name);
    auto found = endpoints.find(id);
    if (found == endpoints.end()) {
        found = endpoints.emplace(id, std::make_shared<Endpoint>(kind, name, nextOrder++)).first;
    }
    return *found->second;
}

void PulseServer::Upsert(Endpoint& endpoint, uint32_t index, const std::string& description,
                         uint32_t state, const pa_cvolume* volume, bool muted,
                         const std::string& peakSource, Events& events) {
    const bool wasPresent = endpoint.present;
    const uint32_t oldState = endpoint.state;
    const bool renamed = endpoint.description != description;
    endpoint.present = true;
    endpoint.index = index;
    endpoint.state = state;
    endpoint.description = description;
    endpoint.peakSource = peakSource;
    bool valueMoved = false;
    if (volume != nullptr) {
        endpoint.volume = *volume;
        const float scalar = VolumeScalar(*volume);
        const bool volumeMoved =
            endpoint.volumeScalar.exchange(scalar, std::memory_order_relaxed) != scalar;
        const bool muteFlipped = endpoint.muted.exchange(muted, std::memory_order_relaxed) != muted;
        valueMoved = volumeMoved || muteFlipped;
    }
    endpoint.readable.store(
        endpoint.kind == EndpointKind::sink || endpoint.kind == EndpointKind::source,
        std::memory_order_release);
    if (valueMoved && wasPresent) VolumeChanged(endpoint, events);

    if (!wasPresent) {
        events.push_back({EndpointEvent::Kind::added, endpoint.id});
        return;
    }
    if (oldState != state) {
        EndpointEvent changed{EndpointEvent::Kind::stateChanged, endpoint.id};
        changed.state = state;
        events.push_back(changed);
    }
    if (renamed) events.push_back({EndpointEvent::Kind::nameChanged, endpoint.id});
}

void PulseServer::VolumeChanged(const Endpoint& endpoint, Events& events) {
    events.push_back({EndpointEvent::Kind::volumeChanged, endpoint.id});
    KeptValueChanged();
}

void PulseServer::MarkAbsent(Endpoint& endpoint, Events& events) {
    endpoint.present = false;
    endpoint.state = EndpointState::notPresent;
    endpoint.index = PA_INVALID_INDEX;
    endpoint.readable.store(false, std::memory_order_release);
    endpoint.peak.store(0.0f, std::memory_order_relaxed);
    // The stream dies with its device; this only drops our side of it.
    if (endpoint.peakStream != nullptr) ClosePeakStream(endpoint);
    events.push_back({EndpointEvent::Kind::removed, endpoint.id});
}

void PulseServer::MarkAbsentIfPresent(EndpointKind kind, const std::string& name, Events& events) {
    auto found = endpoints.find(MakeEndpointId(kind, name));
    if (found != endpoints.end() && found->second->present) MarkAbsent(*found->second, events);
}

void PulseServer::RemoveByIndex(std::map<uint32_t, Endpoint*>& byIndex, uint32_t index) {
    Events events;
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto found = byIndex.find(index);
        if (found == byIndex.end()) return;
        Endpoint* endpoint = found->second;
        byIndex.erase(found);
        if (endpoint->index == index) {
            MarkAbsent(*endpoint, events);
            auto entry = ports.find(endpoint->id);
            if (entry != ports.end() && entry->second.present) {
                entry->second.present = false;
                CardEndpointsChanged(entry->second.card, events);
            }
            SettleChoices(events);
        }
        AnnounceDefaults(events);
    }
    Publish(events);
}

void PulseServer::RemoveCard(uint32_t index) {
    Events events;
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto found = cardNames.find(index);
        if (found == cardNames.end()) return;
        for (EndpointKind kind : {EndpointKind::cardSink, EndpointKind::cardSource}) {
            MarkAbsentIfPresent(kind, found->second, events);
        }
        if (cards.erase(found->second) > 0) {
            events.push_back({EndpointEvent::Kind::cardRemoved, found->second});
        }
        cardNames.erase(found);
        SettleChoices(events);
    }
    Publish(events);
}

// The default of a flow is announced when it names one of our present
// endpoints, and as none otherwise (no default, a monitor, a device not yet
// listed); each change once for every role.
void PulseServer::AnnounceDefaults(Events& events) {
    for (Flow flow : {Flow::playback, Flow::recording}) {
        const std::shared_ptr<Endpoint> endpoint = DefaultLocked(flow);
        const std::string id = endpoint != nullptr ? endpoint->id : std::string();
        if (id == announcedDefault[FlowIndex(flow)]) continue;
        announcedDefault[FlowIndex(flow)] = id;
        for (Role role : roles) {
            EndpointEvent changed{EndpointEvent::Kind::defaultChanged, id};
            changed.hasId = !id.empty();
            changed.flow = flow;
            changed.role = role;
            events.push_back(changed);
        }
    }
}

std::shared_ptr<Endpoint> PulseServer::DefaultLocked(Flow flow) {
    const bool playback = flow == Flow::playback;
    const std::string& name = playback ? defaultSinkName : defaultSourceName;
    if (name.empty()) return nullptr;
    auto found =
        endpoints.find(MakeEndpointId(playback ? EndpointKind::sink : EndpointKind::source, name));
    if (found == endpoints.end() || !found->second->present) return nullptr;
    return found->second;
}

void PulseServer::Publish(Events& events) {
    if (syncPending > 0) {
        heldEvents.insert(heldEvents.end(), events.begin(), events.end());
        return;
    }
    notifications.Post(std::move(events));
}

// ---- Reads (any thread) ---------------------------------------------------------

std::vector<std::shared_ptr<Endpoint>> PulseServer::Endpoints(Flow flow, uint32_t stateMask) {
    std::vector<std::shared_ptr<Endpoint>> listed;
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto& [id, endpoint] : endpoints) {
            const uint32_t state = endpoint->present ? endpoint->state : EndpointState::notPresent;
            if (endpoint->flow == flow && (state & stateMask) != 0) {
                listed.push_back(endpoint);
            }
        }
    }
    std::sort(listed.begin(), listed.end(),
              [](const auto& a, const auto& b) { return a->order < b->order; });
    return listed;
}

std::shared_ptr<Endpoint> PulseServer::Find(const std::string& id) {
    std::lock_guard<std::mutex> lock(mutex);
    auto found = endpoints.find(id);
    return found != endpoints.end() ? found->second : nullptr;
}

std::shared_ptr<Endpoint> PulseServer::DefaultEndpoint(Flow flow) {
    std::lock_guard<std::mutex> lock(mutex);
    return DefaultLocked(flow);
}

EndpointView PulseServer::View(const Endpoint& endpoint) {
    std::lock_guard<std::mutex> lock(mutex);
    EndpointView view;
    view.state = endpoint.present ? endpoint.state : EndpointState::notPresent;
    view.description = endpoint.description;
    view.formFactor = endpoint.formFactor;
    view.bluetooth = endpoint.bluetooth;
    view.channels = endpoint.volume.channels;
    return view;
}

// ---- Changes (any thread but the main loop's) --------------------------------------

AudioResult PulseServer::SetDefault(const std::string& id, uint64_t ticket) {
    const std::optional<EndpointName> parsed = ParseEndpointId(id);
    if (!parsed) return audio_codes::invalidArgument;
    // A card whose profile is off has no device that could be the default.
    if (parsed->kind != EndpointKind::sink && parsed->kind != EndpointKind::source) {
        return audio_codes::deviceInvalidated;
    }
    LoopLock lock(loop);
    if (!ContextReady()) return audio_codes::serviceNotRunning;
    PendingSwitch& pending = switches[ticket];
    pending.timerCall = std::make_unique<SwitchCall>(SwitchCall{this, ticket});
    struct timeval when;
    pa_timeval_add(pa_gettimeofday(&when),
                   static_cast<pa_usec_t>(defaultSwitchAnswerSeconds) * PA_USEC_PER_SEC);
    pending.timer = api->time_new(api, &when, OnSwitchTimer, pending.timerCall.get());
    const char* name = parsed->name.c_str();
    auto* call = new SwitchCall{this, ticket};
    TrackSwitch(parsed->kind == EndpointKind::sink
                    ? pa_context_set_default_sink(context, name, OnSwitchAnswer, call)
                    : pa_context_set_default_source(context, name, OnSwitchAnswer, call),
                call);
    // Read back at once, so the default change notices come before the
    // answer where the server applies it at once; where it does not
    // (PipeWire), the server's change event brings them later.
    TrackSwitch(pa_context_get_server_info(context, OnServerInfo, this),
                new SwitchCall{this, ticket});
    return 0;
}

// The operation still finishes as done; only its answer says it failed.
void PulseServer::OnSwitchAnswer(pa_context*, int success, void* userdata) {
    if (success) return;
    auto* call = static_cast<SwitchCall*>(userdata);
    auto found = call->server->switches.find(call->ticket);
    if (found != call->server->switches.end()) found->second.refused = true;
}

void PulseServer::OnSwitchOperationState(pa_operation* operation, void* userdata) {
    const pa_operation_state_t state = pa_operation_get_state(operation);
    if (state == PA_OPERATION_RUNNING) return;
    auto* call = static_cast<SwitchCall*>(userdata);
    pa_operation_set_state_callback(operation, nullptr, nullptr);
    call->server->SwitchOperationDone(call->ticket, state == PA_OPERATION_DONE);
    delete call;
}

// The state callback is set under the loop's lock, so the operation cannot
// finish before it is in place. The change's answer callback shares its call
// record, which the state callback frees: it comes last.
void PulseServer::TrackSwitch(pa_operation* operation, SwitchCall* call) {
    if (operation == nullptr) {
        SwitchOperationDone(call->ticket, false);
        delete call;
        return;
    }
    pa_operation_set_state_callback(operation, OnSwitchOperationState, call);
    pa_operation_unref(operation);
}

void PulseServer::OnSwitchTimer(pa_mainloop_api* api, pa_time_event* event, const struct timeval*,
                                void* userdata) {
    api->time_restart(event, nullptr);  // once; freed with the switch
    auto* call = static_cast<SwitchCall*>(userdata);
    EndpointEvent unanswered{EndpointEvent::Kind::switchUnanswered, ""};
    unanswered.ticket = call->ticket;
    call->server->notifications.Post({unanswered});
}

void PulseServer::SwitchOperationDone(uint64_t ticket, bool done) {
    auto found = switches.find(ticket);
    if (found == switches.end()) return;
    PendingSwitch& pending = found->second;
    if (!done) pending.cancelled = true;
    if (--pending.operations > 0) return;
    EndpointEvent answered{EndpointEvent::Kind::switched, ""};
    answered.ticket = ticket;
    answered.result = pending.cancelled ? audio_codes::serviceNotRunning
                      : pending.refused ? audio_codes::notFound
                                        : 0;
    if (pending.timer != nullptr) api->time_free(pending.timer);
    switches.erase(found);
    notifications.Post({answered});
}

AudioResult PulseServer::SetVolume(Endpoint& endpoint, float level) {
    if (!(level >= 0.0f && level <= VolumeCeiling()))
        return audio_codes::invalidArgument;  // NaN too
    if (!endpoint.readable.load(std::memory_order_acquire)) return audio_codes::deviceInvalidated;
    LoopLock loopLock(loop);
    if (!ContextReady()) return audio_codes::serviceNotRunning;
    pa_cvolume volume;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!endpoint.present || endpoint.volume.channels == 0) {
            return audio_codes::deviceInvalidated;
        }
        volume = endpoint.volume;
    }
    const auto target = static_cast<pa_volume_t>(std::lround(level * PA_VOLUME_NORM));
    pa_cvolume_scale(&volume, target);
    const char* name = endpoint.serverName.c_str();
    pa_operation* operation =
        endpoint.kind == EndpointKind::sink
            ? pa_context_set_sink_volume_by_name(context, name, &volume, nullptr, nullptr)
            : pa_context_set_source_volume_by_name(context, name, &volume, nullptr, nullptr);
    if (operation == nullptr) return audio_codes::failed;
    pa_operation_unref(operation);
    // Kept at once, so the next frame's read shows what was asked; the
    // server's change event confirms it.
    {
        std::lock_guard<std::mutex> lock(mutex);
        endpoint.volume = volume;
    }
    endpoint.volumeScalar.store(VolumeScalar(volume), std::memory_order_relaxed);
    KeptValueChanged();
    return 0;
}

AudioResult PulseServer::SetMute(Endpoint& endpoint, bool muted) {
    if (!endpoint.readable.load(std::memory_order_acquire)) return audio_codes::deviceInvalidated;
    LoopLock loopLock(loop);
    if (!ContextReady()) return audio_codes::serviceNotRunning;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!endpoint.present) return audio_codes::deviceInvalidated;
    }
    const char* name = endpoint.serverName.c_str();
    pa_operation* operation =
        endpoint.kind == EndpointKind::sink
            ? pa_context_set_sink_mute_by_name(context, name, muted, nullptr, nullptr)
            : pa_context_set_source_mute_by_name(context, name, muted, nullptr, nullptr);
    if (operation == nullptr) return audio_codes::failed;
    pa_operation_unref(operation);
    // Kept at once, like the volume; the server's change event confirms it.
    endpoint.muted.store(muted, std::memory_order_relaxed);
    KeptValueChanged();
    return 0;
}
