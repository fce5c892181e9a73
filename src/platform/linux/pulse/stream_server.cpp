// The applications' streams and their mirror; see stream_server.h.
#include "platform/linux/pulse/stream_server.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <pulse/mainloop-api.h>
#include <pulse/operation.h>
#include <pulse/proplist.h>
#include <pulse/subscribe.h>
#include <pulse/timeval.h>

#include "platform/linux/frame_wake.h"
#include "platform/linux/pulse/audio_codes.h"
#include "platform/linux/pulse/endpoint_id.h"
#include "platform/linux/pulse/loop_lock.h"

namespace {

// ServerLink gets this for all three of its delays, so the doubling is capped at once: min(500 *
// 2, 500) is 500, and the wait stays at half a second.
constexpr int retryMs = 500;
// As the endpoints' meters: about the rate a meter is drawn at, closed a
// second after the last read, a reading older than a quarter second is none.
constexpr uint32_t peakRate = 30;
constexpr int64_t idleCloseNs = 1'000'000'000;
constexpr int64_t staleDataNs = 250'000'000;
// How soon ReconcilePeakStreams looks again while a meter is wanted. An unread meter is therefore
// closed at the first check after its second is over, about 1 to 1.5 seconds after the last read.
constexpr pa_usec_t checkPeriod = 500 * PA_USEC_PER_MSEC;

// Picks the half of byIndex. Sink inputs and source outputs are kept apart because the same number
// may stand for one of each.
int FlowIndex(Flow flow) {
    return flow == Flow::playback ? 0 : 1;
}

// A steady clock, so ages worked out from it are not upset when the wall clock is set. The main
// loop's timers take wall time from pa_gettimeofday instead; the two must not be mixed.
int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A missing list, a missing key and a value that is not text all give an empty string. The text is
// copied, since the list belongs to libpulse and lasts no longer than the callback that received
// it.
std::string Property(const pa_proplist* properties, const char* key) {
    const char* text = properties != nullptr ? pa_proplist_gets(properties, key) : nullptr;
    return text != nullptr ? text : "";
}

bool PropertyTrue(const pa_proplist* properties, const char* key) {
    const std::string value = Property(properties, key);
    return value == "true" || value == "1";
}

// Position on the volume scale, where PA_VOLUME_NORM is 1.0: channels at half and at full norm
// give 1.0. An amplified stream gives more than 1, and a stream without channels gives 0.
float VolumeScalar(const pa_cvolume& volume) {
    if (volume.channels == 0) return 0.0f;
    return static_cast<float>(pa_cvolume_max(&volume)) / PA_VOLUME_NORM;
}

// What the loudest channel's volume does to a sample's amplitude.
float VolumeLinear(const pa_cvolume& volume) {
    // With no volume to apply, a sample passes unchanged, hence 1 here where VolumeScalar gives 0.
    if (volume.channels == 0) return 1.0f;
    // PulseAudio's software volume is cubic: half of PA_VOLUME_NORM gives 0.5 * 0.5 * 0.5 = 0.125
    // of the amplitude.
    return static_cast<float>(pa_sw_volume_to_linear(pa_cvolume_max(&volume)));
}

// Takes the null that libpulse returns when a request could not be made. Dropping the reference
// does not cancel the request; its callback still comes.
void Forget(pa_operation* operation) {
    if (operation != nullptr) pa_operation_unref(operation);
}

// A mixer's meter or the like: a record stream that only watches. PulseAudio
// tells a peak-detect stream by its resampler; PipeWire's pulse server marks
// streams that may not move.
bool IsMonitorStream(const pa_source_output_info& info) {
    if (info.resample_method != nullptr && std::strcmp(info.resample_method, "peaks") == 0) {
        return true;
    }
    return PropertyTrue(info.proplist, "node.dont-move") ||
           PropertyTrue(info.proplist, "node.dont-reconnect");
}

}  // namespace

// ---- Lifetime ---------------------------------------------------------------

std::shared_ptr<StreamServer> StreamServer::Start(AudioResult* result) {
    // The server is made first and started by Run, so that a failure can be handed back as a code.
    // On failure the caller gets null and the new server is destroyed on return.
    auto server = std::make_shared<StreamServer>();
    *result = server->Run();
    if (AudioFailed(*result)) return nullptr;
    return server;
}

// The delivery thread is given a share of the queue and not the server, so it can finish on its
// own if the destructor has to detach it. The connecting hook counts connections, and UpdateStream
// builds that count into the stream ids.
StreamServer::StreamServer()
    : queue(std::make_shared<Queue>()),
      deliverer(Deliver, queue),
      loop(pa_threaded_mainloop_new()),
      api(pa_threaded_mainloop_get_api(loop)),
      serverLink(api, {retryMs, retryMs, retryMs},
                 static_cast<pa_subscription_mask_t>(
                     PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE |
                     PA_SUBSCRIPTION_MASK_SINK_INPUT | PA_SUBSCRIPTION_MASK_SOURCE_OUTPUT),
                 OnSubscription, this,
                 {[this] { ++connection; }, [this](pa_context* c) { FillLists(c); },
                  [this](int) { return LoseConnection(); }, [] { return true; }}) {
    pa_threaded_mainloop_set_name(loop, "sound-streams");
}

// Takes things down in the order they depend on each other: meters, connection and timer under the
// loop lock, then the loop, then the delivery thread, which by then gets no new events.
StreamServer::~StreamServer() {
    {
        LoopLock lock(loop);
        for (auto& [id, stream] : streams) {
            if (stream->peakStream == nullptr) continue;
            // The callbacks go before the disconnect. Otherwise OnPeakStreamState could answer the
            // state change by parking a stream that is released right here.
            pa_stream_set_read_callback(stream->peakStream, nullptr, nullptr);
            pa_stream_set_state_callback(stream->peakStream, nullptr, nullptr);
            pa_stream_disconnect(stream->peakStream);
            pa_stream_unref(stream->peakStream);
            stream->peakStream = nullptr;
        }
        // After the meters, which were made on its context; this also releases the dead ones still
        // parked.
        serverLink.Close();
        if (peakTimer != nullptr) api->time_free(peakTimer);
    }
    // The lock has been given back by now, as it must be: stopping waits for the loop's thread,
    // which needs that lock to finish.
    pa_threaded_mainloop_stop(loop);
    pa_threaded_mainloop_free(loop);
    {
        std::lock_guard<std::mutex> lock(queue->mutex);
        queue->stopping = true;
        // Events not yet delivered are dropped; the listener hears nothing of the streams that end
        // with the server.
        queue->events.clear();
        queue->listener.reset();
    }
    queue->wake.notify_all();
    // The last reference to the server may be dropped inside a listener's callback, which runs on
    // the delivery thread, and a thread cannot join itself. Once detached, it sees stopping and
    // returns.
    if (deliverer.get_id() == std::this_thread::get_id()) {
        deliverer.detach();
    } else {
        deliverer.join();
    }
}

// No server is no failure: the streams come once one does.
AudioResult StreamServer::Run() {
    if (loop == nullptr || pa_threaded_mainloop_start(loop) < 0) {
        return audio_codes::serviceNotRunning;
    }
    // The loop's thread is already running, so the connection has to be set up under its lock.
    LoopLock lock(loop);
    serverLink.Start();
    return 0;
}

// ---- Connection (main loop) -------------------------------------------------

// The server answers in order: the endpoints are known before the streams
// that name them.
void StreamServer::FillLists(pa_context* context) {
    // These calls only send requests; the entries arrive later through the callbacks, after this
    // function has returned.
    Forget(pa_context_get_sink_info_list(context, OnSinkInfo, this));
    Forget(pa_context_get_source_info_list(context, OnSourceInfo, this));
    Forget(pa_context_get_sink_input_info_list(context, OnSinkInputInfo, this));
    Forget(pa_context_get_source_output_info_list(context, OnSourceOutputInfo, this));
    ReconcilePeakStreams();
}

// Empties the mirror, because the indexes mean nothing on the next connection, and reports each
// stream as removed. If ServerLink tells of one failure twice, the second call finds empty maps
// and publishes nothing.
ServerLink::Retry StreamServer::LoseConnection() {
    Events events;
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto& [id, stream] : streams) {
            if (stream->peakStream != nullptr) ClosePeakStream(*stream);
            // Others may still hold this stream through a shared pointer from Streams. These two
            // flags make their later reads and changes fail in an orderly way.
            stream->present = false;
            stream->readable.store(false, std::memory_order_release);
            events.push_back({StreamEvent::Kind::removed, id, {}});
        }
        streams.clear();
        byIndex[0].clear();
        byIndex[1].clear();
        sinks.clear();
        sources.clear();
    }
    Publish(std::move(events));
    return ServerLink::Retry::soon;
}

// ---- The mirror (main loop) -------------------------------------------------

void StreamServer::OnSubscription(pa_context* context, pa_subscription_event_type_t type,
                                  uint32_t index, void* userdata) {
    auto* self = static_cast<StreamServer*>(userdata);
    // One value holds both the sort of object and what happened to it; the two masks take them
    // apart.
    const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const bool removed = (type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_REMOVE;
    switch (facility) {
        case PA_SUBSCRIPTION_EVENT_SINK:
            if (removed) {
                std::lock_guard<std::mutex> lock(self->mutex);
                // Streams on this sink keep their endpointId until a report of their own comes in.
                self->sinks.erase(index);
            } else {
                Forget(pa_context_get_sink_info_by_index(context, index, OnSinkInfo, self));
            }
            break;
        case PA_SUBSCRIPTION_EVENT_SOURCE:
            if (removed) {
                std::lock_guard<std::mutex> lock(self->mutex);
                self->sources.erase(index);
            } else {
                Forget(pa_context_get_source_info_by_index(context, index, OnSourceInfo, self));
            }
            break;
        case PA_SUBSCRIPTION_EVENT_SINK_INPUT:
            if (removed) {
                self->RemoveStream(Flow::playback, index);
            } else {
                Forget(pa_context_get_sink_input_info(context, index, OnSinkInputInfo, self));
            }
            break;
        case PA_SUBSCRIPTION_EVENT_SOURCE_OUTPUT:
            if (removed) {
                self->RemoveStream(Flow::recording, index);
            } else {
                Forget(pa_context_get_source_output_info(context, index, OnSourceOutputInfo, self));
            }
            break;
        default:
            break;
    }
}

void StreamServer::OnSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* userdata) {
    // A reply finishes with a call that has eol above zero, or below zero on failure, for instance
    // when the entry vanished before it was asked for. Neither brings an entry.
    if (eol != 0 || info == nullptr) return;
    auto* self = static_cast<StreamServer*>(userdata);
    // The monitor's name is kept because a playback meter records from it; see ResolveEndpoint.
    self->UpdateEndpoint(
        self->sinks, info->index,
        {info->name, info->monitor_source_name != nullptr ? info->monitor_source_name : "", false});
}

void StreamServer::OnSourceInfo(pa_context*, const pa_source_info* info, int eol, void* userdata) {
    if (eol != 0 || info == nullptr) return;
    auto* self = static_cast<StreamServer*>(userdata);
    self->UpdateEndpoint(self->sources, info->index,
                         {info->name, "", info->monitor_of_sink != PA_INVALID_INDEX});
}

// The flow is told from the address of the map, so callers must pass the member sinks or sources
// itself and not a copy.
void StreamServer::UpdateEndpoint(std::map<uint32_t, KnownEndpoint>& names, uint32_t index,
                                  KnownEndpoint name) {
    Events events;
    {
        std::lock_guard<std::mutex> lock(mutex);
        names[index] = std::move(name);
        // A stream seen before its endpoint learns it now.
        for (auto& [streamIndex, stream] :
             byIndex[FlowIndex(&names == &sinks ? Flow::playback : Flow::recording)]) {
            if (stream->endpointIndex != index) continue;
            const std::string before = stream->endpointId;
            ResolveEndpoint(*stream);
            // A stream seen before its sink has an empty endpointId; when the sink's name arrives
            // the id is filled in and the listener is told of a move. An endpoint reported again
            // under the same name tells nothing.
            if (stream->endpointId != before) {
                events.push_back({StreamEvent::Kind::moved, stream->id, stream->endpointId});
            }
        }
    }
    Publish(std::move(events));
}

// Works out two things from endpointIndex: the id shown to the program, and the source a meter
// records from. Both are empty while the endpoint is unknown, and an empty peakSource keeps
// ReconcilePeakStreams from opening a meter. The caller holds mutex.
void StreamServer::ResolveEndpoint(PulseStream& stream) {
    if (stream.flow == Flow::playback) {
        auto found = sinks.find(stream.endpointIndex);
        stream.endpointId =
            found != sinks.end() ? MakeEndpointId(EndpointKind::sink, found->second.name) : "";
        stream.peakSource = found != sinks.end() ? found->second.monitor : "";
    } else {
        auto found = sources.find(stream.endpointIndex);
        // A recording of a monitor is listed under no recording endpoint.
        const bool listed = found != sources.end() && !found->second.isMonitor;
        stream.endpointId = listed ? MakeEndpointId(EndpointKind::source, found->second.name) : "";
        // Unlike the id, this is set for a monitor as well.
        stream.peakSource = found != sources.end() ? found->second.name : "";
    }
}

void StreamServer::OnSinkInputInfo(pa_context*, const pa_sink_input_info* info, int eol,
                                   void* userdata) {
    if (eol != 0 || info == nullptr) return;
    // The final false is leftOut: the test for watching streams applies to recordings only. A
    // stream without a volume of its own counts as not writable, which makes SetVolume refuse it.
    static_cast<StreamServer*>(userdata)->UpdateStream(
        Flow::playback, info->index, info->proplist, info->sink, info->volume, info->mute != 0,
        info->corked != 0, info->has_volume != 0 && info->volume_writable != 0, false);
}

void StreamServer::OnSourceOutputInfo(pa_context*, const pa_source_output_info* info, int eol,
                                      void* userdata) {
    if (eol != 0 || info == nullptr) return;
    static_cast<StreamServer*>(userdata)->UpdateStream(
        Flow::recording, info->index, info->proplist, info->source, info->volume, info->mute != 0,
        info->corked != 0, info->has_volume != 0 && info->volume_writable != 0,
        IsMonitorStream(*info));
}

// Takes in a report of a new or a changed stream. The texts are copied out before the lock,
// streams that are not to be listed are turned away, the entry is made or updated under mutex, and
// the events are published once the lock is released. For an existing entry, old and new values
// are compared to choose the events.
void StreamServer::UpdateStream(Flow flow, uint32_t index, const pa_proplist* properties,
                                uint32_t endpointIndex, const pa_cvolume& volume, bool muted,
                                bool corked, bool volumeWritable, bool leftOut) {
    // The program's own meters carry this id, set in OpenPeakStream. Without this test each
    // recording meter could turn up as a recording stream and be offered for metering itself.
    if (Property(properties, PA_PROP_APPLICATION_ID) == ownApplicationId) return;
    std::string application = Property(properties, PA_PROP_APPLICATION_NAME);
    std::string icon = Property(properties, PA_PROP_APPLICATION_ICON_NAME);
    // The application's own icon is preferred, then the medium's, then the window's; with none of
    // them the name stays empty.
    if (icon.empty()) icon = Property(properties, PA_PROP_MEDIA_ICON_NAME);
    if (icon.empty()) icon = Property(properties, PA_PROP_WINDOW_ICON_NAME);
    std::string binary = Property(properties, PA_PROP_APPLICATION_PROCESS_BINARY);
    const std::string pidText = Property(properties, PA_PROP_APPLICATION_PROCESS_ID);
    // A missing or unreadable number gives 0.
    const uint32_t processId = static_cast<uint32_t>(std::strtoul(pidText.c_str(), nullptr, 10));
    std::string title = Property(properties, PA_PROP_MEDIA_NAME);

    {
        // A recording of a sink's monitor is a meter or a capture of what
        // plays, under no recording endpoint.
        std::lock_guard<std::mutex> lock(mutex);
        auto source = sources.find(endpointIndex);
        if (flow == Flow::recording && source != sources.end() && source->second.isMonitor) {
            leftOut = true;
        }
    }
    // The block above has released mutex, because RemoveStream takes it again and a std::mutex
    // cannot be locked twice by one thread. If the stream was not listed, RemoveStream finds
    // nothing and publishes nothing.
    if (leftOut) {
        RemoveStream(flow, index);  // should it have moved onto a monitor
        return;
    }

    Events events;
    bool corkMoved = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Indexing the map creates an empty slot for an unknown index, so a null pointer here
        // means a new stream.
        std::shared_ptr<PulseStream>& slot = byIndex[FlowIndex(flow)][index];
        const bool added = slot == nullptr;
        if (added) {
            slot = std::make_shared<PulseStream>();
            // Index 57 on the second connection gives "sink-input:2.57". The connection number
            // keeps an id from being used again when a restarted server hands out the same
            // indexes.
            slot->id = std::string(flow == Flow::playback ? "sink-input:" : "source-output:") +
                       std::to_string(connection) + "." + std::to_string(index);
            slot->flow = flow;
            slot->index = index;
            // Set once, so a stream keeps its place in the list Streams returns through later
            // updates.
            slot->order = nextOrder++;
            streams[slot->id] = slot;
        }
        PulseStream& stream = *slot;
        const std::string endpointBefore = stream.endpointId;
        // Compared before the moves below, which take the new texts away. A change of binary or
        // processId alone raises no event.
        const bool renamed =
            stream.application != application || stream.icon != icon || stream.title != title;
        stream.application = std::move(application);
        stream.icon = std::move(icon);
        stream.binary = std::move(binary);
        stream.processId = processId;
        stream.title = std::move(title);
        stream.endpointIndex = endpointIndex;
        ResolveEndpoint(stream);
        stream.volume = volume;
        stream.volumeWritable = volumeWritable;
        const float scalar = VolumeScalar(volume);
        // This and the other atomics are read by ReadPeak without taking mutex, so that drawing a
        // meter does not wait for the main loop.
        stream.volumeLinear.store(VolumeLinear(volume), std::memory_order_relaxed);
        // A stream's meter goes with its cork.
        corkMoved = stream.corked.exchange(corked, std::memory_order_relaxed) != corked;
        // The single bars are needed: each exchange must run, and with || a changed volume would
        // leave the new mute state unstored.
        const bool valueMoved =
            (stream.volumeScalar.exchange(scalar, std::memory_order_relaxed) != scalar) |
            (stream.muted.exchange(muted, std::memory_order_relaxed) != muted) | corkMoved;
        if (added) {
            events.push_back({StreamEvent::Kind::added, stream.id, stream.endpointId});
        } else {
            // A known stream can raise both events from one report, the move first. A new one
            // raises only added, and the listener reads the rest from the listing.
            if (stream.endpointId != endpointBefore) {
                events.push_back({StreamEvent::Kind::moved, stream.id, stream.endpointId});
            }
            if (renamed || valueMoved) {
                events.push_back({StreamEvent::Kind::changed, stream.id, stream.endpointId});
            }
        }
    }
    // The lock on mutex has ended here, so the queue's lock is not taken inside it, and
    // ReconcilePeakStreams below can take mutex again.
    Publish(std::move(events));
    // An uncorked stream's meter opens now, a corked one's closes.
    if (corkMoved) ReconcilePeakStreams();
}

void StreamServer::RemoveStream(Flow flow, uint32_t index) {
    Events events;
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto found = byIndex[FlowIndex(flow)].find(index);
        // Not an error: the server also reports the end of streams that were left out, such as the
        // program's own meters.
        if (found == byIndex[FlowIndex(flow)].end()) return;
        // A reference of its own keeps the stream alive while both maps let go of it; it is still
        // needed below.
        std::shared_ptr<PulseStream> stream = found->second;
        byIndex[FlowIndex(flow)].erase(found);
        streams.erase(stream->id);
        stream->present = false;
        stream->readable.store(false, std::memory_order_release);
        stream->peak.store(0.0f, std::memory_order_relaxed);
        // The meter's read callback holds the stream's bare address, so it has to be detached
        // before the last shared pointer can go.
        if (stream->peakStream != nullptr) ClosePeakStream(*stream);
        events.push_back({StreamEvent::Kind::removed, stream->id, {}});
    }
    Publish(std::move(events));
}

void StreamServer::Publish(Events events) {
    if (events.empty()) return;
    {
        std::lock_guard<std::mutex> lock(queue->mutex);
        // With nobody to tell, the events are dropped, but the frame loop is still woken so that
        // the mirror can be read afresh. With a listener, Deliver does the waking after its call.
        if (queue->stopping || queue->listener == nullptr) {
            WakeFrameLoop();
            return;
        }
        for (StreamEvent& event : events) queue->events.push_back(std::move(event));
    }
    queue->wake.notify_one();
}

// Body of the delivery thread. It hands over one event at a time with the queue unlocked, so the
// main loop can go on publishing and the listener may itself call Listen or StopListening.
void StreamServer::Deliver(std::shared_ptr<Queue> queue) {
    std::unique_lock<std::mutex> lock(queue->mutex);
    for (;;) {
        queue->wake.wait(lock, [&] { return queue->stopping || !queue->events.empty(); });
        // Checked before the queue is touched, because the destructor sets it and empties the
        // queue together.
        if (queue->stopping) return;
        StreamEvent event = std::move(queue->events.front());
        queue->events.pop_front();
        std::shared_ptr<AudioStreamListener> listener = queue->listener;
        lock.unlock();
        if (listener != nullptr) {
            switch (event.kind) {
                case StreamEvent::Kind::added:
                    listener->OnStreamAdded(event.id);
                    break;
                case StreamEvent::Kind::removed:
                    listener->OnStreamRemoved(event.id);
                    break;
                case StreamEvent::Kind::moved:
                    listener->OnStreamMoved(event.id, event.endpointId);
                    break;
                case StreamEvent::Kind::changed:
                    listener->OnStreamChanged(event.id);
                    break;
            }
        }
        // Let go before the lock is taken again: this may be the last reference, and what the
        // listener's destructor sets off may need the queue's mutex.
        listener.reset();
        WakeFrameLoop();
        lock.lock();
    }
}

// Events start from here; streams already in the mirror are not announced, and have to be read
// through Streams.
void StreamServer::Listen(std::shared_ptr<AudioStreamListener> listener) {
    std::lock_guard<std::mutex> lock(queue->mutex);
    queue->listener = std::move(listener);
}

// Undelivered events are discarded. A call that Deliver has already begun holds its own reference
// and may still be running when this returns.
void StreamServer::StopListening() {
    // Declared before the lock so that it is destroyed after it: the listener's destructor then
    // runs with the queue unlocked.
    std::shared_ptr<AudioStreamListener> listener;
    std::lock_guard<std::mutex> lock(queue->mutex);
    queue->events.clear();
    listener.swap(queue->listener);
}

// ---- Reads and changes (the user-interface thread) --------------------------

std::vector<std::shared_ptr<PulseStream>> StreamServer::Streams(Flow flow) {
    std::vector<std::shared_ptr<PulseStream>> listed;
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto& [index, stream] : byIndex[FlowIndex(flow)]) listed.push_back(stream);
    }
    // The map goes by the server's index, which says nothing certain about age, so the list is put
    // in order of arrival. The shared pointers keep a stream usable after it has ended.
    std::sort(listed.begin(), listed.end(),
              [](const auto& a, const auto& b) { return a->order < b->order; });
    return listed;
}

StreamListing StreamServer::Listing(const PulseStream& stream) {
    // The texts are rewritten on the main loop, so they are copied under mutex. A stream that has
    // ended still gives its last values.
    std::lock_guard<std::mutex> lock(mutex);
    StreamListing listing;
    listing.id = stream.id;
    listing.flow = stream.flow;
    listing.application = stream.application;
    listing.icon = stream.icon;
    listing.binary = stream.binary;
    listing.processId = stream.processId;
    listing.title = stream.title;
    listing.endpointId = stream.endpointId;
    listing.order = stream.order;
    return listing;
}

void StreamServer::OnMoveDone(pa_context*, int success, void*) {
    // The stream ended first, or the server would not take it there.
    if (!success) {
        std::printf("The sound server refused to move a stream (it may have ended).\n");
        std::fflush(stdout);
    }
}

// Zero means that the request was sent, not that the stream has moved. The mirror is left alone:
// the new endpoint comes back through OnSubscription and is then published as moved, while a
// refusal reaches OnMoveDone.
AudioResult StreamServer::Move(const std::string& streamId, const std::string& endpointId) {
    const std::optional<EndpointName> target = ParseEndpointId(endpointId);
    if (!target) return audio_codes::invalidArgument;
    // The loop lock is taken before mutex, here and in SetVolume. Main-loop callbacks already hold
    // it when they take mutex, so the opposite order could deadlock.
    LoopLock loopLock(loop);
    if (!serverLink.Ready()) return audio_codes::serviceNotRunning;
    pa_context* const context = serverLink.Context();
    uint32_t index = PA_INVALID_INDEX;
    Flow flow = Flow::playback;
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto found = streams.find(streamId);
        if (found == streams.end()) return audio_codes::deviceInvalidated;
        index = found->second->index;
        flow = found->second->flow;
    }
    const EndpointKind wanted = flow == Flow::playback ? EndpointKind::sink : EndpointKind::source;
    // Playback can go to a sink only, and a recording to a source only.
    if (target->kind != wanted) return audio_codes::invalidArgument;
    const char* name = target->name.c_str();
    pa_operation* operation =
        flow == Flow::playback
            ? pa_context_move_sink_input_by_name(context, index, name, OnMoveDone, nullptr)
            : pa_context_move_source_output_by_name(context, index, name, OnMoveDone, nullptr);
    if (operation == nullptr) return audio_codes::failed;
    pa_operation_unref(operation);
    return 0;
}

AudioResult StreamServer::SetVolume(PulseStream& stream, float level) {
    // Written as a negation so that NaN, which fails both comparisons, is refused too.
    if (!(level >= 0.0f && level <= 1.0f)) return audio_codes::invalidArgument;
    if (!stream.readable.load(std::memory_order_acquire)) return audio_codes::deviceInvalidated;
    LoopLock loopLock(loop);
    if (!serverLink.Ready()) return audio_codes::serviceNotRunning;
    pa_context* const context = serverLink.Context();
    pa_cvolume volume;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Checked again under mutex, as the stream may have ended while this thread waited for the
        // loop lock.
        if (!stream.present || !stream.volumeWritable || stream.volume.channels == 0) {
            return audio_codes::deviceInvalidated;
        }
        volume = stream.volume;
    }
    // Brings the loudest channel to the level and keeps the balance. With PA_VOLUME_NORM at 65536,
    // level 0.5 asks for 32768, and channels at 40000 and 20000 become 32768 and 16384.
    pa_cvolume_scale(&volume, static_cast<pa_volume_t>(std::lround(level * PA_VOLUME_NORM)));
    pa_operation* operation =
        stream.flow == Flow::playback
            ? pa_context_set_sink_input_volume(context, stream.index, &volume, nullptr, nullptr)
            : pa_context_set_source_output_volume(context, stream.index, &volume, nullptr, nullptr);
    if (operation == nullptr) return audio_codes::failed;
    pa_operation_unref(operation);
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Stored without waiting for the server, so the next read shows it and a quick second
        // change scales from it. When the server reports the same value, UpdateStream sees no
        // difference in volume and raises no changed event for it.
        stream.volume = volume;
    }
    stream.volumeScalar.store(VolumeScalar(volume), std::memory_order_relaxed);
    stream.volumeLinear.store(VolumeLinear(volume), std::memory_order_relaxed);
    WakeFrameLoop();
    return 0;
}

AudioResult StreamServer::SetMute(PulseStream& stream, bool muted) {
    if (!stream.readable.load(std::memory_order_acquire)) return audio_codes::deviceInvalidated;
    LoopLock loopLock(loop);
    if (!serverLink.Ready()) return audio_codes::serviceNotRunning;
    pa_context* const context = serverLink.Context();
    pa_operation* operation =
        stream.flow == Flow::playback
            ? pa_context_set_sink_input_mute(context, stream.index, muted, nullptr, nullptr)
            : pa_context_set_source_output_mute(context, stream.index, muted, nullptr, nullptr);
    if (operation == nullptr) return audio_codes::failed;
    pa_operation_unref(operation);
    // Kept at once, as in SetVolume; the server's own report will overwrite it if it differs.
    stream.muted.store(muted, std::memory_order_relaxed);
    WakeFrameLoop();
    return 0;
}

// ---- Peak streams -------------------------------------------------------------

float StreamServer::ReadPeak(PulseStream& stream) {
    const int64_t now = NowNs();
    // Reading is what keeps a meter open: ReconcilePeakStreams closes one whose last read is more
    // than idleCloseNs ago. The time is stored before peakWanted is set, so a check does not take
    // a new wish for an old one.
    stream.lastPeakReadNs.store(now, std::memory_order_relaxed);
    // The plain load keeps repeated reads cheap. The exchange lets one caller through when several
    // find the flag unset, so the loop lock is taken for the first read only, and again after an
    // idle close.
    if (!stream.peakWanted.load(std::memory_order_relaxed) && !stream.peakWanted.exchange(true)) {
        LoopLock lock(loop);
        ReconcilePeakStreams();
    }
    if (!stream.readable.load(std::memory_order_acquire)) return 0.0f;
    if (stream.corked.load(std::memory_order_relaxed)) return 0.0f;
    // Closing a meter sets lastPeakDataNs to 0, which normally counts as stale, so a reopened
    // meter shows nothing until data arrives.
    if (now - stream.lastPeakDataNs.load(std::memory_order_relaxed) > staleDataNs) return 0.0f;
    const float peak = stream.peak.load(std::memory_order_relaxed);
    if (stream.flow == Flow::playback) return peak;
    // The source's peak: what this stream takes of it.
    if (stream.muted.load(std::memory_order_relaxed)) return 0.0f;
    // With a source peak of 0.8 and a linear volume of 0.125 the meter shows 0.1. The cap matters
    // for volumes above norm, which could push the product past 1. A playback meter needs none of
    // this, since it records the stream itself.
    return std::min(peak * stream.volumeLinear.load(std::memory_order_relaxed), 1.0f);
}

// The place where meters are opened and closed to match what is wanted now. It runs from the
// timer, from a first read, when a cork changes and when the connection becomes ready. Callers are
// on the main loop or hold its lock, and must not hold mutex, which is taken here.
void StreamServer::ReconcilePeakStreams() {
    const int64_t now = NowNs();
    const bool ready = serverLink.Ready();
    bool anyWanted = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto& [id, stream] : streams) {
            if (stream->peakWanted.load(std::memory_order_relaxed)) {
                if (now - stream->lastPeakReadNs.load(std::memory_order_relaxed) > idleCloseNs) {
                    stream->peakWanted.store(false, std::memory_order_relaxed);
                } else {
                    anyWanted = true;
                }
            }
            // A corked stream gives its meter nothing: a meter kept open
            // would only be found silent and tied again, second by second.
            const bool keep = stream->peakWanted.load(std::memory_order_relaxed) &&
                              stream->present && ready && !stream->peakSource.empty() &&
                              !stream->corked.load(std::memory_order_relaxed);
            // A stream that moved is metered where it plays now; a meter
            // tied before its stream ran may never get data (PipeWire), and
            // is tied again.
            const bool silent =
                stream->peakStream != nullptr && now - stream->peakOpenedNs > idleCloseNs &&
                now - stream->lastPeakDataNs.load(std::memory_order_relaxed) > idleCloseNs;
            // ClosePeakStream empties peakStream, so a meter that is still wanted is opened again
            // a few lines down in the same pass, on the current source.
            if (stream->peakStream != nullptr &&
                (!keep || silent || stream->peakStreamSource != stream->peakSource)) {
                ClosePeakStream(*stream);
            }
            if (keep && stream->peakStream == nullptr) OpenPeakStream(*stream);
        }
    }
    // Wanted meters keep the timer going even when none can be open, as with a corked stream. Once
    // nobody reads, it is disarmed until ReadPeak starts it again.
    if (!anyWanted) {
        if (peakTimer != nullptr) api->time_restart(peakTimer, nullptr);
        return;
    }
    struct timeval when;
    // The timer fires once per arming, so each pass sets the next one.
    pa_timeval_add(pa_gettimeofday(&when), checkPeriod);
    if (peakTimer == nullptr) {
        peakTimer = api->time_new(api, &when, OnPeakTimer, this);
    } else {
        api->time_restart(peakTimer, &when);
    }
}

void StreamServer::OnPeakTimer(pa_mainloop_api*, pa_time_event*, const struct timeval*,
                               void* self) {
    static_cast<StreamServer*>(self)->ReconcilePeakStreams();
}

// Ties a recording to the stream's peakSource. On failure peakStream stays null, and the next
// check tries again while the meter is wanted. Called with mutex held and the connection ready.
void StreamServer::OpenPeakStream(PulseStream& stream) {
    // One float channel at 30 samples a second; with peak detection a sample stands for the
    // loudest moment of about 33 ms.
    const pa_sample_spec format{PA_SAMPLE_FLOAT32NE, peakRate, 1};
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, ownApplicationId);
    pa_stream* peaks = pa_stream_new_with_proplist(serverLink.Context(), "Application meter",
                                                   &format, nullptr, properties);
    pa_proplist_free(properties);
    if (peaks == nullptr) return;
    // Only this stream's sound, as it reaches the sink.
    if (stream.flow == Flow::playback) pa_stream_set_monitor_stream(peaks, stream.index);
    // The bare address is valid because the read callback is detached before the stream leaves the
    // mirror; see ClosePeakStream.
    pa_stream_set_read_callback(peaks, OnPeakData, &stream);
    pa_stream_set_state_callback(peaks, OnPeakStreamState, this);
    pa_buffer_attr buffer{};
    // The largest value leaves the total size to the server, while a fragment of one float asks
    // for each peak as soon as it exists.
    buffer.maxlength = static_cast<uint32_t>(-1);
    buffer.fragsize = sizeof(float);
    // DONT_MOVE ties the meter to this source, and the last flag lets an idle device go to sleep
    // although a meter is open on it.
    const unsigned flags = PA_STREAM_PEAK_DETECT | PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE |
                           PA_STREAM_DONT_INHIBIT_AUTO_SUSPEND;
    if (pa_stream_connect_record(peaks, stream.peakSource.c_str(), &buffer,
                                 static_cast<pa_stream_flags_t>(flags)) < 0) {
        pa_stream_set_read_callback(peaks, nullptr, nullptr);
        pa_stream_set_state_callback(peaks, nullptr, nullptr);
        ReapLater(peaks);
        return;
    }
    stream.peakStream = peaks;
    // Remembered so that ReconcilePeakStreams can tell when the stream has moved. The opening time
    // gives a new meter a second to deliver before it is taken for silent.
    stream.peakStreamSource = stream.peakSource;
    stream.peakOpenedNs = NowNs();
}

// Forgets the meter in the mirror at once and lets the libpulse stream wind down by itself. It
// expects peakStream to be non-null and mutex to be held.
void StreamServer::ClosePeakStream(PulseStream& stream) {
    pa_stream* peaks = stream.peakStream;
    stream.peakStream = nullptr;
    stream.peakStreamSource.clear();
    stream.peak.store(0.0f, std::memory_order_relaxed);
    stream.lastPeakDataNs.store(0, std::memory_order_relaxed);
    pa_stream_set_read_callback(peaks, nullptr, nullptr);
    pa_stream_set_state_callback(peaks, OnClosingStreamState, this);
    // Called by hand because the meter may already be ready or failed, in which case no state
    // change would come to start the closing.
    OnClosingStreamState(peaks, this);
}

// A ready meter is disconnected and comes back here as terminated, to be parked for release. One
// still being created waits for its next state. This can run with mutex held, from
// ClosePeakStream, so it must not take that mutex.
void StreamServer::OnClosingStreamState(pa_stream* peaks, void* userdata) {
    auto* self = static_cast<StreamServer*>(userdata);
    switch (pa_stream_get_state(peaks)) {
        case PA_STREAM_READY:
            pa_stream_disconnect(peaks);
            break;
        case PA_STREAM_FAILED:
        case PA_STREAM_TERMINATED:
            pa_stream_set_state_callback(peaks, nullptr, nullptr);
            self->ReapLater(peaks);
            break;
        default:
            break;
    }
}

// The stream it watched moved or ended (the server ends a tied meter then);
// the next check opens one where the stream plays now.
void StreamServer::OnPeakStreamState(pa_stream* peaks, void* userdata) {
    const pa_stream_state_t state = pa_stream_get_state(peaks);
    // Becoming ready needs no action; the data callback takes over from there.
    if (state != PA_STREAM_FAILED && state != PA_STREAM_TERMINATED) return;
    auto* self = static_cast<StreamServer*>(userdata);
    {
        std::lock_guard<std::mutex> lock(self->mutex);
        for (auto& [id, stream] : self->streams) {
            // The stream is found by its meter, as userdata is the server here. With peakStream
            // null, the next ReconcilePeakStreams opens a new meter if one is still wanted.
            if (stream->peakStream == peaks) {
                stream->peakStream = nullptr;
                stream->peakStreamSource.clear();
                stream->peak.store(0.0f, std::memory_order_relaxed);
            }
        }
    }
    pa_stream_set_read_callback(peaks, nullptr, nullptr);
    pa_stream_set_state_callback(peaks, nullptr, nullptr);
    // We are inside this stream's own callback, so the release is put off.
    self->ReapLater(peaks);
    WakeFrameLoop();
}

void StreamServer::OnPeakData(pa_stream* peaks, size_t, void* userdata) {
    auto* stream = static_cast<PulseStream*>(userdata);
    // Below any real peak, so that "no samples came" can be told from silence, which is 0.
    float peak = -1.0f;
    while (pa_stream_readable_size(peaks) > 0) {
        const void* data = nullptr;
        size_t bytes = 0;
        // Zero bytes means that the buffer is empty; there is nothing to drop then.
        if (pa_stream_peek(peaks, &data, &bytes) < 0 || bytes == 0) break;
        // Null data with a size is a gap in the recording. It holds no samples but still has to be
        // dropped, or the loop would meet it again.
        if (data != nullptr) {
            const auto* samples = static_cast<const float*>(data);
            for (size_t i = 0; i < bytes / sizeof(float); ++i) {
                // The loudest sample by size wins across the fragments waiting: -0.4 and 0.25 give
                // 0.4.
                peak = std::max(peak, std::fabs(samples[i]));
            }
        }
        pa_stream_drop(peaks);
    }
    if (peak < 0.0f) return;
    peak = std::min(peak, 1.0f);
    // Stored even when the peak is unchanged, so a steady tone does not go stale in ReadPeak.
    stream->lastPeakDataNs.store(NowNs(), std::memory_order_relaxed);
    // An unchanged peak wakes nobody, which spares the frame loop 30 wake-ups a second during
    // silence.
    if (stream->peak.exchange(peak, std::memory_order_relaxed) != peak) WakeFrameLoop();
}
