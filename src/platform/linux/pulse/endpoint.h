// One endpoint as the sound server layer keeps it: a sink, a non-monitor
// source, or one side of a card whose profile is off.
//
// A record lives as long as the server connection, keyed by its id, even
// while its device is gone: the handles handed out for it then fail
// cleanly, and work again when a device of
// the same name comes back (a module reloaded, the server restarted).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include <pulse/stream.h>
#include <pulse/volume.h>

#include "platform/linux/pulse/endpoint_id.h"

struct Endpoint {
    // Fixed at creation.
    EndpointKind kind;
    Flow flow;
    std::string id;
    std::string serverName;  // the sink, source or card name
    uint64_t order;          // when first seen; the listing order

    // Guarded by the server's mutex; written by the main loop thread.
    bool present = false;
    uint32_t state = 0;
    std::string description;  // UTF-8
    FormFactor formFactor = FormFactor::unknown;
    bool bluetooth = false;
    uint32_t index = PA_INVALID_INDEX;  // the server's index while present
    std::string peakSource;             // what the peak stream records: the monitor, or the source
    pa_cvolume volume{};

    // The per-frame readings, kept current so that reading costs no call to
    // the server and no system call.
    std::atomic<bool> readable{false};      // present, and a sink or source
    std::atomic<float> volumeScalar{0.0f};  // above 1.0 when boosted
    std::atomic<bool> muted{false};
    std::atomic<float> peak{0.0f};
    std::atomic<int64_t> lastPeakDataNs{0};
    std::atomic<int64_t> lastPeakReadNs{0};
    std::atomic<bool> peakWanted{false};

    // Guarded by the main loop's lock.
    pa_stream* peakStream = nullptr;
    bool peakQuiet = false;  // the stream sends its peaks in batches
    int64_t lastLoudPeakNs = 0;

    Endpoint(EndpointKind endpointKind, std::string name, uint64_t firstSeen)
        : kind(endpointKind),
          flow(FlowOf(endpointKind)),
          id(MakeEndpointId(endpointKind, name)),
          serverName(std::move(name)),
          order(firstSeen) {}
};
