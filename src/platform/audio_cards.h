// The sound devices behind the endpoints: each card with its profiles (what
// the card is set up as: analogue stereo, HDMI, headset mode, off) and the
// endpoints its active profile gives, each endpoint's ports (speakers,
// headphones, line out) with whether a jack is in; choosing a card's profile
// or an endpoint's port, and notices of changes.
//
// Linux: the user's sound server through libpulse, on the endpoints'
// connection (audio_endpoints.h): the card info list, set card profile, set
// sink or source port. Cards, profiles and ports are named by the server's
// names, which stay the same across runs.
// Windows: none. The system has no public profile interface and shows each
// jack as an endpoint of its own, so the service lists no cards and no
// ports, and every choice fails with notSupported.
//
// Threads: every operation is made on the user-interface thread and returns
// without waiting for the system: lists read the service's mirror, a choice
// is sent and its answer comes later as a notice. Notices come on a thread of
// the service's own, in the order the server made the changes; the frame
// loop is woken (platform/frame_wake.h) after each.
//
// Cannot: tell a port the user chose from one the server's policy chose (a
// jack plugged): a port change notice says only that the port changed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio_endpoints.h"

namespace audio_cards {
// What a choice fails with where the system has no cards (Windows).
inline constexpr AudioResult notSupported = static_cast<AudioResult>(0x80004001u);
}  // namespace audio_cards

// Whether a jack is in, as the system says; unknown where it cannot tell.
enum class Availability { unknown, no, yes };

struct ProfileListing {
    std::string name;         // the server's name, for choosing it
    std::string description;  // UTF-8, for the user
    uint32_t priority = 0;    // higher is what the server would pick
    Availability available = Availability::unknown;
    // How many endpoints the profile gives per flow (0 for "off").
    uint32_t playbackEndpoints = 0;
    uint32_t recordingEndpoints = 0;
};

struct CardListing {
    std::string id;           // the server's card name
    std::string description;  // UTF-8, for the user
    FormFactor formFactor = FormFactor::unknown;
    bool bluetooth = false;
    std::vector<ProfileListing> profiles;  // in the server's order
    std::string activeProfile;             // a profile's name; empty for none
    // The endpoints (audio_endpoints.h ids) its active profile gives now.
    std::vector<std::string> endpointIds;
    uint64_t order = 0;  // when the service first saw it; the listing order
};

struct PortListing {
    std::string name;         // the server's name, for choosing it
    std::string description;  // UTF-8, for the user
    uint32_t priority = 0;
    Availability available = Availability::unknown;
};

struct EndpointPorts {
    std::string endpointId;
    std::string cardId;              // empty when the endpoint has no card
    std::vector<PortListing> ports;  // in the server's order; may be empty
    std::string activePort;          // a port's name; empty for none
};

class AudioCardListener {
  public:
    virtual ~AudioCardListener() = default;
    // A card appeared or its profiles, active profile or endpoints changed.
    virtual void OnCardChanged(const std::string& cardId) = 0;
    virtual void OnCardRemoved(const std::string& cardId) = 0;
    // An endpoint's ports, their availability or its active port changed.
    virtual void OnPortsChanged(const std::string& endpointId) = 0;
    // The answer to a choice that was sent; code negative when the server
    // refused it (the lists then hold the real state).
    virtual void OnProfileChosen(const std::string& cardId, const std::string& profile,
                                 AudioResult code) = 0;
    virtual void OnPortChosen(const std::string& endpointId, const std::string& port,
                              AudioResult code) = 0;
};

class AudioCards {
  public:
    virtual ~AudioCards() = default;

    // Every card, first seen first.
    virtual std::vector<CardListing> Cards() = 0;
    // The ports of one endpoint; none for an endpoint the service does not know.
    virtual EndpointPorts Ports(const std::string& endpointId) = 0;
    // Send the choice; 0 when sent, its answer comes as a notice.
    virtual AudioResult ChooseProfile(const std::string& cardId, const std::string& profile) = 0;
    virtual AudioResult ChoosePort(const std::string& endpointId, const std::string& port) = 0;
    // Notices go to the listener from here on; the service holds it.
    virtual AudioResult Listen(std::shared_ptr<AudioCardListener> listener) = 0;
    virtual void StopListening() = 0;
};

// Creates the service on the thread that started the endpoints' service
// (StartAudioEndpoints). Never null; on Windows it lists nothing.
std::unique_ptr<AudioCards> StartAudioCards();
