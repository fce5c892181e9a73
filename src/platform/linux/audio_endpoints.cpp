// The audio endpoint service over the user's sound server (pulse/pulse_server.h).
//
// Provides: the listing of a flow (playback: the sinks; recording: the
// sources that are not monitors; plus the disabled sides of cards whose
// profile is off) in the order the server first showed them, with the
// server's default for the flow as the default of every role; the default
// switch (the server's default sink or source, sent without waiting; the
// answer comes as a notice); per endpoint the volume (the loudest channel over PA_VOLUME_NORM,
// above 1.0 when boosted), mute and peak, all read from what the connection
// keeps current, so no reading calls the server or the system; notices from
// the connection's dispatcher thread.
// Maps to: the connection's mirror; no call waits for the server. Creating the service connects;
// with no server (yet) it is created all the same, lists are empty and the endpoints are reported
// added once a server comes. It fails with 88890010 only when the server refuses us. Cannot: a
// default per role; while the server is away, the lists are empty and there are no defaults; a card
// whose profile is off has no volume, mute or meter (88890004), nor has an endpoint that is gone;
// a kind of device beyond what the server's properties say; one listener per process, as
// every service of the process shares the one connection.
#include "platform/audio_endpoints.h"

#include <atomic>

#include "platform/linux/pulse/pulse_server.h"

namespace {

class PulseEndpoint : public EndpointHandle {
  public:
    PulseEndpoint(std::shared_ptr<PulseServer> pulse, std::shared_ptr<Endpoint> of)
        : server(std::move(pulse)), endpoint(std::move(of)) {
        // The peak stream opens now, as a read does, so that it is live by
        // the first frame that shows the endpoint.
        server->ReadPeak(*endpoint);
    }

    bool HasVolume() const override { return true; }
    bool HasMeter() const override { return true; }

    AudioResult ReadPeak(float& peak) override {
        peak = server->ReadPeak(*endpoint);
        return Readable() ? 0 : audio_codes::deviceInvalidated;
    }

    AudioResult ReadVolume(float& level) override {
        if (!Readable()) return audio_codes::deviceInvalidated;
        level = endpoint->volumeScalar.load(std::memory_order_relaxed);
        return 0;
    }

    AudioResult WriteVolume(float level) override { return server->SetVolume(*endpoint, level); }

    AudioResult ReadMute(bool& muted) override {
        if (!Readable()) return audio_codes::deviceInvalidated;
        muted = endpoint->muted.load(std::memory_order_relaxed);
        return 0;
    }

    AudioResult WriteMute(bool muted) override { return server->SetMute(*endpoint, muted); }

  private:
    bool Readable() const { return endpoint->readable.load(std::memory_order_acquire); }

    std::shared_ptr<PulseServer> server;
    std::shared_ptr<Endpoint> endpoint;
};

class PulseEndpoints : public AudioEndpoints {
  public:
    explicit PulseEndpoints(std::shared_ptr<PulseServer> pulse) : server(std::move(pulse)) {}
    ~PulseEndpoints() override { server->notifications.Stop(); }

    EndpointList List(Flow flow) override {
        EndpointList list;
        if (server->Connected()) {
            if (const std::shared_ptr<Endpoint> found = server->DefaultEndpoint(flow)) {
                for (std::optional<std::string>& byRole : list.defaults) byRole = found->id;
            }
        }
        uint32_t index = 0;
        for (std::shared_ptr<Endpoint>& endpoint :
             server->Endpoints(flow, EndpointState::active | EndpointState::disabled)) {
            const EndpointView view = server->View(*endpoint);
            EndpointListing listing;
            listing.index = index++;
            listing.id = endpoint->id;
            listing.name = view.description;
            listing.state = view.state;
            listing.formFactor = view.formFactor;
            listing.bluetooth = view.bluetooth;
            listing.handle = std::make_unique<PulseEndpoint>(server, std::move(endpoint));
            list.endpoints.push_back(std::move(listing));
        }
        return list;
    }

    DefaultSwitchResult SetDefault(const std::string& id, Role role) override {
        DefaultSwitchResult result;
        if (role < Role::console || role > Role::communications) {
            result.set = audio_codes::invalidArgument;
            return result;
        }
        result.ticket = nextTicket.fetch_add(1, std::memory_order_relaxed);
        result.set = server->SetDefault(id, result.ticket);
        result.pending = !AudioFailed(result.set);
        return result;
    }

    AudioResult Listen(std::shared_ptr<AudioEndpointListener> listener) override {
        if (listener == nullptr) return audio_codes::invalidArgument;
        server->notifications.Listen(std::move(listener));
        return 0;
    }

    void StopListening() override { server->notifications.Stop(); }

  private:
    std::shared_ptr<PulseServer> server;
    static inline std::atomic<uint64_t> nextTicket{1};
};

}  // namespace

AudioEndpointsStart StartAudioEndpoints() {
    AudioEndpointsStart start;
    std::shared_ptr<PulseServer> server = PulseServer::Acquire(&start.create);
    if (server != nullptr) start.endpoints = std::make_unique<PulseEndpoints>(std::move(server));
    return start;
}
