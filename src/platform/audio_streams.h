// The applications' audio streams: what plays on each output endpoint and
// what records from each input, with each stream's application (name, icon,
// process), volume, mute, peak, the endpoint it uses, moving it to another
// endpoint of its flow, and notices of changes.
//
// Linux: the user's sound server through libpulse, on a connection of the
// service's own: sink inputs are playback streams, source outputs recording
// streams. The program's own meter streams and other clients' peak monitors
// are left out. A playback stream's peak comes from a peak-detect record
// stream tied to it (on its sink's monitor), opened while its peak is read
// and closed a second after the last read. The server cannot tie one to a
// recording stream: its peak is its source's (a peak-detect stream on the
// source) scaled by the stream's volume, and 0 while it is muted or corked.
// A move is remembered by the server for the
// application (stream-restore on PulseAudio, WirePlumber on PipeWire), so
// its next stream starts there too.
// Windows: the Core Audio sessions of each active render endpoint, in COM's
// multithreaded apartment; a move goes through the system's persisted
// per-application default where the system offers it.
//
// Ids: a stream's id is stable while the stream lives and never reused for
// another stream while the service runs. Endpoint ids are those of
// audio_endpoints.h.
//
// Threads: every operation is made on the user-interface thread and returns
// without waiting for the system, except List, which reads the service's
// mirror. Notices come on a thread of the service's own; the frame loop is
// woken (platform/frame_wake.h) after each notice and on every change of a
// peak, volume or mute.
//
// Cannot: on Linux, volume above 1.0 as a write (reads may be above 1.0, a
// boost set elsewhere); where the system offers no per-application default
// (Windows before 10, or without the interface), moving (CanMove is false).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio_endpoints.h"

// One stream's per-frame readings and its writes. A read that fails gives its
// code and leaves the value as it was; once the stream is gone every call
// fails.
class StreamHandle {
  public:
    virtual ~StreamHandle() = default;
    virtual AudioResult ReadPeak(float& peak) = 0;
    // 0.0 to 1.0; may read above 1.0 where the system allows boosting (Linux).
    virtual AudioResult ReadVolume(float& level) = 0;
    virtual AudioResult WriteVolume(float level) = 0;
    virtual AudioResult ReadMute(bool& muted) = 0;
    virtual AudioResult WriteMute(bool muted) = 0;
};

struct StreamListing {
    std::string id;
    Flow flow = Flow::playback;
    // What the application calls itself; empty when it says nothing.
    std::string application;
    // An icon name of the desktop's icon theme (Linux) or an icon file's path
    // (Windows); empty when none is known.
    std::string icon;
    // The executable's file name, where known.
    std::string binary;
    uint32_t processId = 0;  // 0 when unknown
    std::string title;       // what the stream itself says it plays, may be empty
    std::string endpointId;  // the endpoint it plays on or records from
    uint64_t order = 0;      // when the service first saw it; the listing order
    std::shared_ptr<StreamHandle> handle;
};

class AudioStreamListener {
  public:
    virtual ~AudioStreamListener() = default;
    virtual void OnStreamAdded(const std::string& id) = 0;
    virtual void OnStreamRemoved(const std::string& id) = 0;
    virtual void OnStreamMoved(const std::string& id, const std::string& endpointId) = 0;
    // Its name, icon, volume or mute changed.
    virtual void OnStreamChanged(const std::string& id) = 0;
};

class AudioStreams {
  public:
    virtual ~AudioStreams() = default;

    // The streams of a flow, first seen first.
    virtual std::vector<StreamListing> List(Flow flow) = 0;
    // Whether Move can work at all here.
    virtual bool CanMove() const = 0;
    // Moves the stream to the endpoint (of the stream's flow); the system
    // remembers it for the stream's application. Does not wait for the
    // system: the move shows as a notice.
    virtual AudioResult Move(const std::string& streamId, const std::string& endpointId) = 0;
    // Notices go to the listener from here on; the service holds it.
    virtual AudioResult Listen(std::shared_ptr<AudioStreamListener> listener) = 0;
    virtual void StopListening() = 0;
};

struct AudioStreamsStart {
    AudioResult create = 0;  // on failure streams is null
    // One line for the user when the system cannot list sessions at all
    // (then no application rows show); empty otherwise.
    std::string refusal;
    std::unique_ptr<AudioStreams> streams;
};

// Creates the service on the calling thread, which has joined the system's
// audio service (StartAudioEndpoints). On Linux this connects to the sound
// server, or waits for one in the background.
AudioStreamsStart StartAudioStreams();
