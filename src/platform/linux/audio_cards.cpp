// The sound cards service over the user's sound server (pulse/pulse_server.h):
// the connection's mirror of the cards, with their profiles, and of the
// sinks' and sources' ports; choices sent without waiting, answered as
// notices from the connection's dispatcher thread.
#include "platform/audio_cards.h"

#include "platform/linux/pulse/pulse_server.h"

namespace {

class PulseCards : public AudioCards {
  public:
    explicit PulseCards(std::shared_ptr<PulseServer> pulse) : server(std::move(pulse)) {}
    ~PulseCards() override {
        if (server != nullptr) server->notifications.StopCards();
    }

    std::vector<CardListing> Cards() override {
        return server != nullptr ? server->Cards() : std::vector<CardListing>{};
    }

    EndpointPorts Ports(const std::string& endpointId) override {
        if (server == nullptr) {
            EndpointPorts none;
            none.endpointId = endpointId;
            return none;
        }
        return server->Ports(endpointId);
    }

    AudioResult ChooseProfile(const std::string& cardId, const std::string& profile) override {
        return server != nullptr ? server->ChooseProfile(cardId, profile)
                                 : audio_codes::serviceNotRunning;
    }

    AudioResult ChoosePort(const std::string& endpointId, const std::string& port) override {
        return server != nullptr ? server->ChoosePort(endpointId, port)
                                 : audio_codes::serviceNotRunning;
    }

    AudioResult Listen(std::shared_ptr<AudioCardListener> listener) override {
        if (listener == nullptr) return audio_codes::invalidArgument;
        if (server == nullptr) return audio_codes::serviceNotRunning;
        server->notifications.ListenCards(std::move(listener));
        return 0;
    }

    void StopListening() override {
        if (server != nullptr) server->notifications.StopCards();
    }

  private:
    std::shared_ptr<PulseServer> server;  // null when the server refused us
};

}  // namespace

std::unique_ptr<AudioCards> StartAudioCards() {
    AudioResult result = 0;
    return std::make_unique<PulseCards>(PulseServer::Acquire(&result));
}
