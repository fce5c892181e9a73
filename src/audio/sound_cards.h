// The sound devices behind the endpoints, as the window shows them: each
// card's profiles, each endpoint's ports, the choices made in the window and
// the system's answers, and the port changes the program did not ask for (a
// jack plugged or pulled), which are announced.
//
// The service's notices are only kept (on the service's thread); the
// user-interface thread reads the service again once a pass when one came,
// so nothing shown is older than the last pass, and a quiet system costs
// nothing.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/audio_cards.h"

// How a port or profile reads in a chooser. Marked as pavucontrol marks
// them: a port whose jack is out "(unplugged)", a profile the card cannot
// give now "(unavailable)"; both may still be chosen, as there.
std::string PortLabel(const PortListing& port);
std::string ProfileLabel(const ProfileListing& profile);
// An endpoint's row offers its ports only when there is a choice.
bool OffersPortChoice(const EndpointPorts& ports);
// The cards whose current profile gives no endpoint (such as "off"), which
// no row reaches; in the service's order.
std::vector<const CardListing*> CardsWithoutEndpoint(const std::vector<CardListing>& cards);

// A port change the program did not ask for, to announce.
struct PortChange {
    std::string endpointId;
    std::string port;    // the new active port's description (its name if none)
    std::string device;  // the card's description, empty without a card
};
// The change between two readings of one endpoint's ports, unless the new
// active port is the one the program asked for (asked), or there was no
// active port before (a new endpoint), or it did not change.
std::optional<PortChange> UnaskedPortChange(const EndpointPorts& before, const EndpointPorts& after,
                                            const std::optional<std::string>& asked);
// What the notification says: "Headphones — Built-in Audio".
std::string PortChangeText(const PortChange& change);

class SoundCards {
  public:
    SoundCards() = default;
    SoundCards(const SoundCards&) = delete;
    SoundCards& operator=(const SoundCards&) = delete;
    ~SoundCards();

    // Takes the service (null: none; nothing shows) and listens to it.
    void Start(std::unique_ptr<AudioCards> service);

    // The user-interface thread, once a pass: reads the service again when a
    // notice came, prints a line for each refused choice and keeps the port
    // changes nobody asked for. True when it read, so no reference into the
    // lists from before is valid. endpointIds: every endpoint of the lists,
    // once they were rebuilt, whose ports are then followed even before a row
    // asks for them, and no others; empty: the cards' endpoints and those
    // followed so far.
    bool RefreshIfStale(const std::vector<std::string>& endpointIds = {});

    const std::vector<CardListing>& Cards() const { return cards; }
    const CardListing* Card(const std::string& cardId) const;
    // The card an endpoint belongs to (its ports read now if not followed
    // yet); null for none.
    const CardListing* CardOf(const std::string& endpointId);
    // An endpoint's ports as last read; read now for one not followed yet.
    const EndpointPorts& Ports(const std::string& endpointId);

    // Sends the choice; a refusal is told in one line (now, or when the
    // system answers) and the lists keep showing the real state.
    void ChooseProfile(const std::string& cardId, const std::string& profile);
    // endpointName: what the refusal's line calls the endpoint.
    void ChoosePort(const std::string& endpointId, const std::string& port,
                    const std::string& endpointName);
    // A profile choice under way: sent and not answered yet, or made and its
    // endpoints not all in the lists yet (its old ones may be gone and the
    // new ones not yet come).
    bool ProfileChoicePending() const { return !profilesAsked.empty() || !profilesMade.empty(); }
    // The endpoints the lists hold now: a choice made whose card has the
    // profile and whose every endpoint is among them is no longer under way.
    void SettleProfileChoices(const std::set<std::string>& listed);

    // The port changes nobody asked for since the last call, in order.
    std::vector<PortChange> TakePortChanges();

  private:
    class Listener;
    // What the notices left for the user-interface thread.
    struct Notices {
        std::mutex mutex;
        bool any = true;
        struct Answer {
            bool profile;
            std::string target;  // card or endpoint
            std::string choice;
            AudioResult code;
        };
        std::vector<Answer> answers;
    };

    void ReadPorts(const std::string& endpointId);
    void Answered(const Notices::Answer& answer);
    void TellRefusal(bool profile, const std::string& target, const std::string& choice,
                     AudioResult code);

    std::unique_ptr<AudioCards> service;
    std::shared_ptr<Listener> listener;
    std::shared_ptr<Notices> notices = std::make_shared<Notices>();
    std::vector<CardListing> cards;
    std::map<std::string, EndpointPorts> ports;        // by endpoint
    std::map<std::string, std::string> portsAsked;     // endpoint -> port, not yet seen
    std::map<std::string, std::string> profilesAsked;  // card -> profile, not yet answered
    std::map<std::string, std::string> profilesMade;   // card -> profile, not yet settled
    std::map<std::string, std::string> endpointNames;  // of the ports asked for, for a refusal
    std::vector<PortChange> changes;
};

// Application start's step after the endpoints' service: the cards' service,
// on the same connection. Where the system has no cards it lists none and
// nothing of it shows.
void StartSoundCards(SoundCards& cards);
