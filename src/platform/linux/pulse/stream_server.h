// The applications' streams on the user's sound server, on a connection of
// their own beside the endpoints' (pulse_server.h), so that a storm of
// streams never delays an endpoint's notices or its default switch.
//
// A pa_threaded_mainloop thread runs every libpulse callback. It subscribes
// to sink inputs, source outputs, sinks and sources and keeps the mirror: each
// stream with its properties, volume, mute and the endpoint it uses. Listing
// reads the mirror under a mutex; the per-frame reads read atomics. Notices
// go to the listener from a thread of the server's own.
//
// A playback stream's peak is what it adds to its sink (a meter tied to it).
// The server cannot tie a meter to a recording stream, so a recording
// stream's peak is its source's scaled by the stream's volume, and 0 while
// the stream is muted or corked: what the stream takes from the source. A
// corked stream of either kind reads 0 with no meter open (a corked player
// sends its meter nothing); the meter opens when the stream is uncorked.
//
// Left out: streams of this program (its meters, by application.id) and
// other clients' peak monitors (peak-detect record streams, and streams that
// may not be moved: mixers' meters).
//
// When the server goes away every stream is reported gone; the connection is
// made again at once when the socket appears, else every half second. Ids
// carry the connection's number, so a stream of a new server never takes an
// old one's id.
//
// Threads and locks: the main loop's lock before the mirror's mutex, never
// after it; the main loop never waits for another thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include "platform/audio_streams.h"
#include "platform/linux/pulse/server_link.h"

struct PulseStream {
    // Fixed at creation.
    std::string id;
    Flow flow;
    uint32_t index;  // the sink input's or source output's
    uint64_t order;

    // Guarded by the server's mutex; written by the main loop thread.
    bool present = true;
    std::string application;
    std::string icon;
    std::string binary;
    uint32_t processId = 0;
    std::string title;
    uint32_t endpointIndex = PA_INVALID_INDEX;  // the sink or source
    std::string endpointId;
    std::string peakSource;  // the sink's monitor, or the source
    pa_cvolume volume{};
    bool volumeWritable = false;

    std::atomic<bool> readable{true};
    std::atomic<float> volumeScalar{0.0f};
    // The factor the volume applies to the samples' amplitude.
    std::atomic<float> volumeLinear{1.0f};
    std::atomic<bool> muted{false};
    std::atomic<bool> corked{false};
    std::atomic<float> peak{0.0f};
    std::atomic<int64_t> lastPeakDataNs{0};
    std::atomic<int64_t> lastPeakReadNs{0};
    std::atomic<bool> peakWanted{false};

    // Guarded by the main loop's lock.
    pa_stream* peakStream = nullptr;
    std::string peakStreamSource;  // what the open peak stream records
    int64_t peakOpenedNs = 0;
};

struct StreamEvent {
    enum class Kind { added, removed, moved, changed };
    Kind kind;
    std::string id;
    std::string endpointId;
};

class StreamServer {
  public:
    // The connection, or null with the reason when libpulse cannot run.
    static std::shared_ptr<StreamServer> Start(AudioResult* result);
    StreamServer();
    ~StreamServer();
    StreamServer(const StreamServer&) = delete;
    StreamServer& operator=(const StreamServer&) = delete;

    std::vector<std::shared_ptr<PulseStream>> Streams(Flow flow);
    // Copies of the fields under the mutex.
    StreamListing Listing(const PulseStream& stream);

    AudioResult Move(const std::string& streamId, const std::string& endpointId);
    AudioResult SetVolume(PulseStream& stream, float level);
    AudioResult SetMute(PulseStream& stream, bool muted);
    float ReadPeak(PulseStream& stream);

    void Listen(std::shared_ptr<AudioStreamListener> listener);
    void StopListening();

  private:
    using Events = std::vector<StreamEvent>;
    struct KnownEndpoint {
        std::string name;
        std::string monitor;  // a sink's monitor source
        bool isMonitor = false;
    };

    AudioResult Run();
    void FillLists(pa_context* context);
    ServerLink::Retry LoseConnection();
    void ReapLater(pa_stream* stream) { serverLink.ReapLater(stream); }
    static void OnSubscription(pa_context* context, pa_subscription_event_type_t type,
                               uint32_t index, void* self);

    static void OnSinkInfo(pa_context* context, const pa_sink_info* info, int eol, void* self);
    static void OnSourceInfo(pa_context* context, const pa_source_info* info, int eol, void* self);
    static void OnSinkInputInfo(pa_context* context, const pa_sink_input_info* info, int eol,
                                void* self);
    static void OnSourceOutputInfo(pa_context* context, const pa_source_output_info* info, int eol,
                                   void* self);
    static void OnMoveDone(pa_context* context, int success, void* userdata);
    void UpdateEndpoint(std::map<uint32_t, KnownEndpoint>& names, uint32_t index,
                        KnownEndpoint name);
    void UpdateStream(Flow flow, uint32_t index, const pa_proplist* properties,
                      uint32_t endpointIndex, const pa_cvolume& volume, bool muted, bool corked,
                      bool volumeWritable, bool leftOut);
    void RemoveStream(Flow flow, uint32_t index);
    void ResolveEndpoint(PulseStream& stream);
    void Publish(Events events);

    // Peak streams (under the loop's lock).
    void ReconcilePeakStreams();
    void OpenPeakStream(PulseStream& stream);
    void ClosePeakStream(PulseStream& stream);
    static void OnPeakData(pa_stream* stream, size_t bytes, void* record);
    static void OnPeakStreamState(pa_stream* stream, void* self);
    static void OnClosingStreamState(pa_stream* stream, void* self);
    static void OnPeakTimer(pa_mainloop_api* api, pa_time_event* event, const struct timeval* tv,
                            void* self);

    // The notices' thread.
    struct Queue {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<StreamEvent> events;
        std::shared_ptr<AudioStreamListener> listener;
        bool stopping = false;
    };
    static void Deliver(std::shared_ptr<Queue> queue);
    std::shared_ptr<Queue> queue;
    std::thread deliverer;

    // Owned by the main loop; touched under its lock.
    pa_threaded_mainloop* loop = nullptr;
    pa_mainloop_api* api = nullptr;
    ServerLink serverLink;
    pa_time_event* peakTimer = nullptr;
    uint32_t connection = 0;  // counts the connections made

    // The mirror, guarded by mutex.
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<PulseStream>> streams;
    std::map<uint32_t, std::shared_ptr<PulseStream>> byIndex[2];  // per flow
    std::map<uint32_t, KnownEndpoint> sinks;
    std::map<uint32_t, KnownEndpoint> sources;
    uint64_t nextOrder = 0;
};
