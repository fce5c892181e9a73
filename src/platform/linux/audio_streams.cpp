// The stream service over the user's sound server (pulse/stream_server.h).
//
// Provides: the sink inputs (playback) and source outputs (recording) but the
// program's own and other clients' peak monitors, first seen first, with
// application.name, the first of application.icon_name, media.icon_name and
// window.icon_name, application.process.binary and .id, media.name; volume
// (the loudest channel over PA_VOLUME_NORM) and mute read from the mirror;
// the peak from a record stream tied to the stream; the move, which the
// server keeps for the application.
// Cannot: a stream whose volume is not writable (a passthrough stream) takes
// no volume or mute (88890004); while the server is away there are no
// streams.
#include "platform/audio_streams.h"

#include "platform/linux/pulse/audio_codes.h"
#include "platform/linux/pulse/stream_server.h"

namespace {

class PulseStreamHandle : public StreamHandle {
  public:
    PulseStreamHandle(std::shared_ptr<StreamServer> pulse, std::shared_ptr<PulseStream> of)
        : server(std::move(pulse)), stream(std::move(of)) {}

    AudioResult ReadPeak(float& peak) override {
        peak = server->ReadPeak(*stream);
        return Readable() ? 0 : audio_codes::deviceInvalidated;
    }

    AudioResult ReadVolume(float& level) override {
        if (!Readable()) return audio_codes::deviceInvalidated;
        level = stream->volumeScalar.load(std::memory_order_relaxed);
        return 0;
    }

    AudioResult WriteVolume(float level) override { return server->SetVolume(*stream, level); }

    AudioResult ReadMute(bool& muted) override {
        if (!Readable()) return audio_codes::deviceInvalidated;
        muted = stream->muted.load(std::memory_order_relaxed);
        return 0;
    }

    AudioResult WriteMute(bool muted) override { return server->SetMute(*stream, muted); }

  private:
    bool Readable() const { return stream->readable.load(std::memory_order_acquire); }

    std::shared_ptr<StreamServer> server;
    std::shared_ptr<PulseStream> stream;
};

class PulseStreams : public AudioStreams {
  public:
    explicit PulseStreams(std::shared_ptr<StreamServer> pulse) : server(std::move(pulse)) {}
    ~PulseStreams() override { server->StopListening(); }

    std::vector<StreamListing> List(Flow flow) override {
        std::vector<StreamListing> listed;
        for (std::shared_ptr<PulseStream>& stream : server->Streams(flow)) {
            StreamListing listing = server->Listing(*stream);
            listing.handle = std::make_shared<PulseStreamHandle>(server, std::move(stream));
            listed.push_back(std::move(listing));
        }
        return listed;
    }

    bool CanMove() const override { return true; }

    AudioResult Move(const std::string& streamId, const std::string& endpointId) override {
        return server->Move(streamId, endpointId);
    }

    AudioResult Listen(std::shared_ptr<AudioStreamListener> listener) override {
        if (listener == nullptr) return audio_codes::invalidArgument;
        server->Listen(std::move(listener));
        return 0;
    }

    void StopListening() override { server->StopListening(); }

  private:
    std::shared_ptr<StreamServer> server;
};

}  // namespace

AudioStreamsStart StartAudioStreams() {
    AudioStreamsStart start;
    std::shared_ptr<StreamServer> server = StreamServer::Start(&start.create);
    if (server != nullptr) start.streams = std::make_unique<PulseStreams>(std::move(server));
    return start;
}
