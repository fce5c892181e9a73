// The sound cards service on Windows: the system has no public profile
// interface and shows each jack as an endpoint of its own, so there are no
// cards and no ports, and every choice fails.
#include "platform/audio_cards.h"

namespace {

class NoCards : public AudioCards {
  public:
    std::vector<CardListing> Cards() override { return {}; }
    EndpointPorts Ports(const std::string& endpointId) override {
        EndpointPorts none;
        none.endpointId = endpointId;
        return none;
    }
    AudioResult ChooseProfile(const std::string&, const std::string&) override {
        return audio_cards::notSupported;
    }
    AudioResult ChoosePort(const std::string&, const std::string&) override {
        return audio_cards::notSupported;
    }
    // Nothing ever changes, so nothing is said; the listener is not kept.
    AudioResult Listen(std::shared_ptr<AudioCardListener>) override { return 0; }
    void StopListening() override {}
};

}  // namespace

std::unique_ptr<AudioCards> StartAudioCards() {
    return std::make_unique<NoCards>();
}
