// Peak meters: one record stream per metered endpoint, on the sink's monitor
// or on the source, asking the server for peaks only (PA_STREAM_PEAK_DETECT:
// one float per fragment, at a low rate). A stream is opened at the first
// read and closed once nobody has read it for three quarters of a second,
// within a second of the window's last frame, so an idle or hidden
// window costs the server nothing. A sink's meter never wakes a suspended
// sink: it has nothing playing, so its peak is 0.0 anyway (a device that
// sends no data reads 0.0). A source's meter does wake its source while the
// window reads it, as the desktop's mixer does: a microphone's level is what
// the meter is there to show. While a meter shows nothing, its stream takes
// its peaks in batches, which spares the server most of its wake-ups; the
// first sound brings back one peak per fragment.
#include <algorithm>
#include <chrono>
#include <cmath>

#include <pulse/timeval.h>

#include "platform/linux/pulse/loop_lock.h"
#include "platform/linux/pulse/pulse_server.h"

namespace {

// About the rate at which a meter is drawn; the server takes the peak of
// every sample in between.
constexpr uint32_t peakRate = 30;
// A shown window reads every meter at least every half second (the loop's
// longest wait, frame_wake.cpp), so a stream unread for this long belongs to
// a window that is minimised or hidden; it closes within a second of that.
constexpr int64_t idleCloseNs = 750'000'000;
constexpr int64_t staleDataNs = 250'000'000;
// Peaks per fragment while quiet: a sound shows within 133 ms, under the
// stale-data limit above.
constexpr uint32_t quietBatch = 4;
// Below half a pixel of a meter line as wide as a screen.
constexpr float quietPeak = 1.0f / 4096.0f;
constexpr int64_t quietAfterNs = 1'000'000'000;

pa_buffer_attr PeakBuffer(bool quiet) {
    pa_buffer_attr buffer{};
    buffer.maxlength = static_cast<uint32_t>(-1);
    buffer.fragsize = sizeof(float) * (quiet ? quietBatch : 1);
    return buffer;
}

int64_t NowNs() {
    // The vDSO clock: no system call on the per-frame path.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

float PulseServer::ReadPeak(Endpoint& endpoint) {
    const int64_t now = NowNs();
    endpoint.lastPeakReadNs.store(now, std::memory_order_relaxed);
    if (!endpoint.peakWanted.load(std::memory_order_relaxed) &&
        !endpoint.peakWanted.exchange(true)) {
        LoopLock lock(loop);
        ReconcilePeakStreams();
    }
    if (!endpoint.readable.load(std::memory_order_acquire)) return 0.0f;
    if (now - endpoint.lastPeakDataNs.load(std::memory_order_relaxed) > staleDataNs) return 0.0f;
    return endpoint.peak.load(std::memory_order_relaxed);
}

// Opens the streams that are read and closes those that are not; keeps the
// check timer running while any meter is read.
void PulseServer::ReconcilePeakStreams() {
    const int64_t now = NowNs();
    const bool ready = ContextReady();
    bool anyWanted = false;
    int64_t nextCheckNs = idleCloseNs;  // from now: when the next stream falls idle
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto& [id, endpoint] : endpoints) {
            if (endpoint->peakWanted.load(std::memory_order_relaxed)) {
                const int64_t idleNs =
                    now - endpoint->lastPeakReadNs.load(std::memory_order_relaxed);
                if (idleNs >= idleCloseNs) {
                    endpoint->peakWanted.store(false, std::memory_order_relaxed);
                } else {
                    anyWanted = true;
                    nextCheckNs = std::min(nextCheckNs, idleCloseNs - idleNs);
                }
            }
            const bool keep = endpoint->peakWanted.load(std::memory_order_relaxed) &&
                              endpoint->readable.load(std::memory_order_relaxed) && ready;
            if (keep && endpoint->peakStream == nullptr) OpenPeakStream(*endpoint);
            if (!keep && endpoint->peakStream != nullptr) ClosePeakStream(*endpoint);
        }
    }
    if (!anyWanted) {
        if (peakTimer != nullptr) api->time_restart(peakTimer, nullptr);
        return;
    }
    // Checked when the first read stream would fall idle, not on a fixed
    // beat, so that none stays open past its time.
    struct timeval when;
    pa_timeval_add(pa_gettimeofday(&when), static_cast<pa_usec_t>(nextCheckNs / 1000 + 1));
    if (peakTimer == nullptr) {
        peakTimer = api->time_new(api, &when, OnPeakTimer, this);
    } else {
        api->time_restart(peakTimer, &when);
    }
}

void PulseServer::OnPeakTimer(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
    static_cast<PulseServer*>(self)->ReconcilePeakStreams();
}

void PulseServer::OpenPeakStream(Endpoint& endpoint) {
    if (endpoint.peakSource.empty()) return;
    const pa_sample_spec format{PA_SAMPLE_FLOAT32NE, peakRate, 1};
    pa_stream* stream = pa_stream_new(serverLink.Context(), "Peak meter", &format, nullptr);
    if (stream == nullptr) return;
    pa_stream_set_read_callback(stream, OnPeakData, &endpoint);
    pa_stream_set_state_callback(stream, OnPeakStreamState, this);
    // Quiet until a sound shows.
    const pa_buffer_attr buffer = PeakBuffer(true);
    endpoint.peakQuiet = true;
    endpoint.lastLoudPeakNs = 0;
    unsigned flags = PA_STREAM_PEAK_DETECT | PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE;
    if (endpoint.kind == EndpointKind::sink) flags |= PA_STREAM_DONT_INHIBIT_AUTO_SUSPEND;
    if (pa_stream_connect_record(stream, endpoint.peakSource.c_str(), &buffer,
                                 static_cast<pa_stream_flags_t>(flags)) < 0) {
        pa_stream_set_read_callback(stream, nullptr, nullptr);
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        ReapLater(stream);
        return;
    }
    endpoint.peakStream = stream;
}

// Stops the readings at once; the stream itself goes when the server has
// finished creating it, if it still is.
void PulseServer::ClosePeakStream(Endpoint& endpoint) {
    pa_stream* stream = endpoint.peakStream;
    endpoint.peakStream = nullptr;
    endpoint.peak.store(0.0f, std::memory_order_relaxed);
    endpoint.lastPeakDataNs.store(0, std::memory_order_relaxed);
    pa_stream_set_read_callback(stream, nullptr, nullptr);
    pa_stream_set_state_callback(stream, OnClosingStreamState, this);
    OnClosingStreamState(stream, this);
}

void PulseServer::OnClosingStreamState(pa_stream* stream, void* userdata) {
    auto* self = static_cast<PulseServer*>(userdata);
    switch (pa_stream_get_state(stream)) {
        case PA_STREAM_READY:
            pa_stream_disconnect(stream);
            break;  // terminates it
        case PA_STREAM_FAILED:
        case PA_STREAM_TERMINATED:
            pa_stream_set_state_callback(stream, nullptr, nullptr);
            self->ReapLater(stream);
            break;
        default:
            break;  // still being created
    }
}

void PulseServer::OnPeakStreamState(pa_stream* stream, void* userdata) {
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state != PA_STREAM_FAILED && state != PA_STREAM_TERMINATED) return;
    // The device went away under it; the next check opens a new one if it is back.
    auto* self = static_cast<PulseServer*>(userdata);
    std::lock_guard<std::mutex> lock(self->mutex);
    for (auto& [id, endpoint] : self->endpoints) {
        if (endpoint->peakStream == stream) {
            endpoint->peakStream = nullptr;
            endpoint->peak.store(0.0f, std::memory_order_relaxed);
        }
    }
    pa_stream_set_read_callback(stream, nullptr, nullptr);
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    self->ReapLater(stream);
    KeptValueChanged();
}

void PulseServer::OnPeakData(pa_stream* stream, size_t, void* userdata) {
    auto* endpoint = static_cast<Endpoint*>(userdata);
    float peak = -1.0f;
    while (pa_stream_readable_size(stream) > 0) {
        const void* data = nullptr;
        size_t bytes = 0;
        if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0) break;
        if (data != nullptr) {  // null: a hole in the recording
            const auto* samples = static_cast<const float*>(data);
            for (size_t i = 0; i < bytes / sizeof(float); ++i) {
                peak = std::max(peak, std::fabs(samples[i]));
            }
        }
        pa_stream_drop(stream);
    }
    if (peak < 0.0f) return;
    // Float samples may exceed full scale; the meter's scale ends at 1.
    peak = std::min(peak, 1.0f);
    const int64_t now = NowNs();
    endpoint->lastPeakDataNs.store(now, std::memory_order_relaxed);
    if (endpoint->peak.exchange(peak, std::memory_order_relaxed) != peak) KeptValueChanged();

    if (peak >= quietPeak) endpoint->lastLoudPeakNs = now;
    const bool quiet = now - endpoint->lastLoudPeakNs > quietAfterNs;
    if (quiet != endpoint->peakQuiet) {
        endpoint->peakQuiet = quiet;
        const pa_buffer_attr buffer = PeakBuffer(quiet);
        pa_operation* operation = pa_stream_set_buffer_attr(stream, &buffer, nullptr, nullptr);
        if (operation != nullptr) pa_operation_unref(operation);
    }
}
