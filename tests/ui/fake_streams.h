// A stream service double that a test fills and changes as a sound server
// would, for the interface's tests (headless, and the replica of the real
// program's window).
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/audio_streams.h"

// Keeps streams in memory behind the AudioStreams interface, with no sound server. Add and Remove
// change the list and then call the listener, if one is set, on the caller's own thread. The
// handle Add returns is the object its listing refers to, so a test can set the peak to be read or
// check a volume written.
struct FakeStream : StreamHandle {
    float volume = 1.0f;
    bool muted = false;
    float peak = 0.0f;
    AudioResult ReadPeak(float& value) override {
        value = peak;
        return 0;
    }
    AudioResult ReadVolume(float& level) override {
        level = volume;
        return 0;
    }
    AudioResult WriteVolume(float level) override {
        volume = level;
        return 0;
    }
    AudioResult ReadMute(bool& value) override {
        value = muted;
        return 0;
    }
    AudioResult WriteMute(bool value) override {
        muted = value;
        return 0;
    }
};

class FakeStreams : public AudioStreams {
  public:
    std::vector<StreamListing> listed;
    std::shared_ptr<AudioStreamListener> listener;
    std::vector<std::pair<std::string, std::string>> moves;

    std::shared_ptr<FakeStream> Add(const std::string& application, const std::string& endpoint) {
        auto handle = std::make_shared<FakeStream>();
        StreamListing stream;
        stream.id = "stream " + std::to_string(next);
        // The id above used the same number before this increment: the first stream is "stream 0"
        // with order 0, the next "stream 1" with order 1.
        stream.order = next++;
        stream.application = application;
        stream.endpointId = endpoint;
        stream.title = application + " stream " + stream.id;
        stream.handle = handle;
        listed.push_back(stream);
        // Comes after the push, so a listener that calls List from here already finds the stream.
        if (listener != nullptr) listener->OnStreamAdded(stream.id);
        return handle;
    }
    // An id that is not listed erases nothing, yet the listener is still told.
    void Remove(const std::string& id) {
        std::erase_if(listed, [&](const StreamListing& s) { return s.id == id; });
        if (listener != nullptr) listener->OnStreamRemoved(id);
    }

    std::vector<StreamListing> List(Flow flow) override {
        return flow == Flow::playback ? listed : std::vector<StreamListing>{};
    }
    bool CanMove() const override { return true; }
    // Only records the request: the listing keeps its endpointId and the listener hears nothing.
    AudioResult Move(const std::string& stream, const std::string& endpoint) override {
        moves.emplace_back(stream, endpoint);
        return 0;
    }
    AudioResult Listen(std::shared_ptr<AudioStreamListener> to) override {
        listener = std::move(to);
        return 0;
    }
    void StopListening() override { listener.reset(); }

  private:
    // Never goes back, so an id is not reused after Remove.
    uint64_t next = 0;
};
