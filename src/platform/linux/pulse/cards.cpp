// The connection's cards: the mirror of the cards and of the sinks' and
// sources' ports, and the profile and port choices; see pulse_server.h.
#include <algorithm>

#include <pulse/error.h>
#include <pulse/operation.h>
#include <pulse/timeval.h>

#include "platform/linux/pulse/device_kind.h"
#include "platform/linux/pulse/loop_lock.h"
#include "platform/linux/pulse/pulse_server.h"

// What a change of a card or port is measured by (found by the vectors'
// comparisons, so outside the anonymous namespace).
static bool operator==(const ProfileListing& a, const ProfileListing& b) {
    // KeepCard finds changes through this, so a field added to ProfileListing has to be added here
    // too, or a change in it alone raises no event.
    return a.name == b.name && a.description == b.description && a.priority == b.priority &&
           a.available == b.available && a.playbackEndpoints == b.playbackEndpoints &&
           a.recordingEndpoints == b.recordingEndpoints;
}

// The same holds for UpdatePorts: a port that merely becomes available, as when a plug goes in,
// counts as a change.
static bool operator==(const PortListing& a, const PortListing& b) {
    return a.name == b.name && a.description == b.description && a.priority == b.priority &&
           a.available == b.available;
}

namespace {

// The server's description, or its name where it has none.
std::string Description(const char* description, const char* name) {
    // An empty description counts as none. The name must not be null, since it becomes a
    // std::string.
    return description != nullptr && *description != '\0' ? description : name;
}

// How long a choice the server said yes to may take to show in the mirror
// before it counts as refused: PipeWire's pulse server answers before its
// device has applied it, and says yes to one that the device refuses.
constexpr int choiceSettleMs = 2000;

// Unknown is a state of its own in the server's answer, and any value not listed here falls to it
// as well.
Availability AvailabilityOf(int available) {
    switch (available) {
        case PA_PORT_AVAILABLE_NO:
            return Availability::no;
        case PA_PORT_AVAILABLE_YES:
            return Availability::yes;
        default:
            return Availability::unknown;
    }
}

// Sinks and sources name these fields alike, so one template reads both. A device without ports
// gives an empty list.
template <class DeviceInfo>  // pa_sink_info or pa_source_info
std::vector<PortListing> PortsOf(const DeviceInfo& info) {
    std::vector<PortListing> list;
    for (uint32_t i = 0; i < info.n_ports && info.ports != nullptr && info.ports[i] != nullptr;
         ++i) {
        const auto& port = *info.ports[i];
        list.push_back({port.name, Description(port.description, port.name), port.priority,
                        AvailabilityOf(port.available)});
    }
    return list;
}

// Empty when the device has no active port.
template <class DeviceInfo>
std::string ActivePortOf(const DeviceInfo& info) {
    return info.active_port != nullptr ? info.active_port->name : "";
}

// The server's refusal as one of our codes.
AudioResult ChoiceRefusal(int error) {
    switch (error) {
        case PA_ERR_NOENTITY:
            return audio_codes::notFound;
        case PA_ERR_INVALID:
            return audio_codes::invalidArgument;
        case PA_ERR_CONNECTIONTERMINATED:
        case PA_ERR_KILLED:
            return audio_codes::serviceNotRunning;
        default:
            return audio_codes::failed;
    }
}

}  // namespace

CardListing PulseServer::CardListingOf(const pa_card_info& info, const std::string& description) {
    CardListing listing;
    // The card's name, not its index, is the id: it is the key in cards and what SendChoice passes
    // back to the server.
    listing.id = info.name;
    listing.description = description;
    // A card has no direction of its own, so it is judged as a playback device. The active
    // profile's name goes into the judgement, so a change of profile can change the form factor
    // too.
    const DeviceKind kind = DeviceKindOf(
        DeviceKindPropertiesOf(
            info.proplist, info.active_profile2 != nullptr ? info.active_profile2->name : nullptr),
        Flow::playback);
    listing.formFactor = kind.formFactor;
    listing.bluetooth = kind.bluetooth;
    for (uint32_t i = 0; i < info.n_profiles && info.profiles2 != nullptr; ++i) {
        const pa_card_profile_info2* profile = info.profiles2[i];
        if (profile == nullptr) break;
        // The server gives a profile's availability as zero or not, so unknown does not occur
        // here, unlike with ports.
        listing.profiles.push_back({profile->name, Description(profile->description, profile->name),
                                    profile->priority,
                                    profile->available != 0 ? Availability::yes : Availability::no,
                                    profile->n_sinks, profile->n_sources});
    }
    if (info.active_profile2 != nullptr) listing.activeProfile = info.active_profile2->name;
    return listing;
}

// Under the mirror's mutex (main loop).
void PulseServer::KeepCard(CardListing listing, Events& events) {
    auto found = cards.find(listing.id);
    if (found == cards.end()) {
        listing.order = nextCardOrder++;
        cards.emplace(listing.id, listing);
        events.push_back({EndpointEvent::Kind::cardChanged, listing.id});
    } else {
        CardListing& kept = found->second;
        // The kept order is copied into the new listing first, since the assignment below replaces
        // the whole record. A card thus holds its place in Cards through every update.
        listing.order = kept.order;
        if (kept.description != listing.description || kept.profiles != listing.profiles ||
            kept.activeProfile != listing.activeProfile || kept.formFactor != listing.formFactor ||
            kept.bluetooth != listing.bluetooth) {
            kept = listing;
            events.push_back({EndpointEvent::Kind::cardChanged, listing.id});
        }
    }
    // Has to follow the update: the profile just stored may be the one that an accepted choice is
    // waiting for.
    SettleChoices(events);
}

// The two overloads bring the sink's and the source's structs down to the same values, so the
// comparison is written once.
void PulseServer::UpdatePorts(const std::string& endpointId, const pa_sink_info& info,
                              Events& events) {
    UpdatePorts(endpointId, info.card, PortsOf(info), ActivePortOf(info), events);
}

void PulseServer::UpdatePorts(const std::string& endpointId, const pa_source_info& info,
                              Events& events) {
    UpdatePorts(endpointId, info.card, PortsOf(info), ActivePortOf(info), events);
}

// Under the mirror's mutex (main loop).
void PulseServer::UpdatePorts(const std::string& endpointId, uint32_t card,
                              std::vector<PortListing> list, std::string activePort,
                              Events& events) {
    PortsEntry& entry = ports[endpointId];
    // An entry that is not present counts as moved whatever card it still holds, and its old card
    // is then left out as PA_INVALID_INDEX.
    const bool moved = !entry.present || entry.card != card;
    const uint32_t oldCard = entry.present ? entry.card : PA_INVALID_INDEX;
    // Worked out before the moves below, which replace the values it compares with.
    const bool changed = moved || entry.ports != list || entry.activePort != activePort;
    entry.present = true;
    entry.card = card;
    entry.ports = std::move(list);
    entry.activePort = std::move(activePort);
    if (changed) events.push_back({EndpointEvent::Kind::portsChanged, endpointId});
    // Both cards' endpoint lists change: a sink that goes from card 3 to card 5 raises
    // portsChanged for itself, then cardChanged for card 3 and for card 5.
    if (moved) {
        CardEndpointsChanged(oldCard, events);
        CardEndpointsChanged(card, events);
    }
    SettleChoices(events);
}

// A card's endpoints are read from the ports' entries, so a sink or source
// that comes or goes changes its card.
void PulseServer::CardEndpointsChanged(uint32_t card, Events& events) {
    // PA_INVALID_INDEX stands for no card. A card not in the mirror yet is passed over as well;
    // KeepCard raises its event when it arrives.
    if (card == PA_INVALID_INDEX) return;
    auto name = cardNames.find(card);
    if (name == cardNames.end() || cards.count(name->second) == 0) return;
    events.push_back({EndpointEvent::Kind::cardChanged, name->second});
}

// True once the mirror shows the choice as active. An endpoint that is not present does not count,
// though its entry may still hold the old active port.
bool PulseServer::ChoiceShown(const PendingChoice& pending) const {
    if (pending.profile) {
        auto card = cards.find(pending.target);
        return card != cards.end() && card->second.activeProfile == pending.choice;
    }
    auto entry = ports.find(pending.target);
    return entry != ports.end() && entry->second.present &&
           entry->second.activePort == pending.choice;
}

// Ends the choices that the mirror now decides. One whose card or endpoint is gone fails even
// before the server has answered; one that shows waits for the server's yes, and OnChoiceAnswer
// checks the mirror again when that comes.
void PulseServer::SettleChoices(Events& events) {
    std::vector<std::pair<uint64_t, AudioResult>> settled;
    for (const auto& [id, pending] : choices) {
        const bool gone =
            pending.profile ? cards.count(pending.target) == 0
                            : ports.count(pending.target) == 0 || !ports.at(pending.target).present;
        if (gone) {
            settled.push_back({id, audio_codes::deviceInvalidated});
        } else if (pending.accepted && ChoiceShown(pending)) {
            settled.push_back({id, 0});
        }
    }
    // Collected first and answered here, because AnswerChoice erases from choices, which would
    // break the loop over it.
    for (const auto& [id, result] : settled) AnswerChoice(id, result, events);
}

// Each ending of a choice that was sent comes through here. The first call reports the result and
// erases the entry, so a later one finds nothing and the choice is answered once. The caller holds
// the mutex and publishes the events after releasing it.
void PulseServer::AnswerChoice(uint64_t choice, AudioResult result, Events& events) {
    auto found = choices.find(choice);
    if (found == choices.end()) return;
    PendingChoice& pending = found->second;
    EndpointEvent answered{
        pending.profile ? EndpointEvent::Kind::profileChosen : EndpointEvent::Kind::portChosen,
        pending.target};
    answered.choice = pending.choice;
    answered.result = result;
    events.push_back(answered);
    // Freed before the entry goes, since the entry owns the timerCall that the timer points to.
    if (pending.timer != nullptr) api->time_free(pending.timer);
    choices.erase(found);
}

// The call record is the operation's state callback's to free: it comes
// after the answer, and alone when the connection went first.
void PulseServer::OnChoiceOperationState(pa_operation* operation, void* userdata) {
    const pa_operation_state_t state = pa_operation_get_state(operation);
    if (state == PA_OPERATION_RUNNING) return;
    auto* call = static_cast<ChoiceCall*>(userdata);
    // Taken off before the record is deleted, so that the operation cannot call back with a freed
    // pointer.
    pa_operation_set_state_callback(operation, nullptr, nullptr);
    // Cancelled means that the connection ended before the operation was done. In the other case
    // OnChoiceAnswer has already dealt with the choice, and just the record is left to free.
    if (state == PA_OPERATION_CANCELED) {
        PulseServer* self = call->server;
        Events events;
        {
            std::lock_guard<std::mutex> lock(self->mutex);
            self->AnswerChoice(call->choice, audio_codes::serviceNotRunning, events);
        }
        // Outside the lock's scope: std::mutex is not recursive, and methods such as Cards and
        // Ports lock it themselves.
        self->Publish(events);
    }
    delete call;
}

// The server's answer leads one of three ways: a refusal ends the choice with a code, a yes that
// the mirror already shows ends it with 0, and any other yes starts the wait for the mirror.
void PulseServer::OnChoiceAnswer(pa_context* context, int success, void* userdata) {
    auto* call = static_cast<ChoiceCall*>(userdata);
    PulseServer* self = call->server;
    Events events;
    {
        std::lock_guard<std::mutex> lock(self->mutex);
        auto found = self->choices.find(call->choice);
        if (found == self->choices.end()) return;  // answered already: the card went
        PendingChoice& pending = found->second;
        if (!success) {
            self->AnswerChoice(call->choice, ChoiceRefusal(pa_context_errno(context)), events);
        } else if (self->ChoiceShown(pending)) {
            self->AnswerChoice(call->choice, 0, events);
        } else {
            pending.accepted = true;
            struct timeval when;
            // The deadline is 2000 ms × 1000 = 2,000,000 microseconds from now.
            pa_timeval_add(pa_gettimeofday(&when),
                           static_cast<pa_usec_t>(choiceSettleMs) * PA_USEC_PER_MSEC);
            // The timer gets a record of its own, owned by the choice, because the operation's
            // record is deleted when the operation ends, well before the timer runs out.
            pending.timerCall = std::make_unique<ChoiceCall>(ChoiceCall{self, call->choice});
            pending.timer =
                self->api->time_new(self->api, &when, OnChoiceTimer, pending.timerCall.get());
        }
    }
    self->Publish(events);
}

void PulseServer::OnChoiceTimer(pa_mainloop_api* api, pa_time_event* event, const struct timeval*,
                                void* userdata) {
    api->time_restart(event, nullptr);  // once; freed with the choice
    auto* call = static_cast<ChoiceCall*>(userdata);
    // Read before the answer: AnswerChoice erases the choice, which owns call and the timer, so
    // neither may be used after it.
    PulseServer* self = call->server;
    Events events;
    {
        std::lock_guard<std::mutex> lock(self->mutex);
        self->AnswerChoice(call->choice, audio_codes::failed, events);
    }
    self->Publish(events);
}

// Sends a choice of profile or port without waiting for it. A return of 0 means that the request
// went out; the outcome follows as a profileChosen or portChosen event. Any other code means that
// nothing was sent, and no event follows.
AudioResult PulseServer::SendChoice(bool profile, const std::string& target,
                                    const std::string& choice) {
    // Held to the end, so no callback of the loop runs while the choice is being set up. The mutex
    // is taken inside it, the same order as in the callbacks.
    LoopLock loopLock(loop);
    if (!ContextReady()) return audio_codes::serviceNotRunning;
    std::string serverName;
    EndpointKind kind = EndpointKind::sink;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (profile) {
            if (cards.count(target) == 0) return audio_codes::notFound;
            serverName = target;
        } else {
            const std::optional<EndpointName> parsed = ParseEndpointId(target);
            // The ids that stand for a card with its profile off (cardSink, cardSource) have no
            // ports to choose, so they are refused here too.
            if (!parsed ||
                (parsed->kind != EndpointKind::sink && parsed->kind != EndpointKind::source)) {
                return audio_codes::invalidArgument;
            }
            auto entry = ports.find(target);
            if (entry == ports.end() || !entry->second.present) return audio_codes::notFound;
            kind = parsed->kind;
            serverName = parsed->name;
        }
        // Stored under the id that the increment below takes; the loop's lock keeps a second
        // SendChoice from taking the same one in between.
        PendingChoice& pending = choices[nextChoice];
        pending.profile = profile;
        pending.target = target;
        pending.choice = choice;
    }
    const uint64_t id = nextChoice++;
    auto* call = new ChoiceCall{this, id};
    pa_operation* operation =
        profile ? pa_context_set_card_profile_by_name(context, serverName.c_str(), choice.c_str(),
                                                      OnChoiceAnswer, call)
        : kind == EndpointKind::sink
            ? pa_context_set_sink_port_by_name(context, serverName.c_str(), choice.c_str(),
                                               OnChoiceAnswer, call)
            : pa_context_set_source_port_by_name(context, serverName.c_str(), choice.c_str(),
                                                 OnChoiceAnswer, call);
    // No operation means that no callback will come, so the record and the stored choice are both
    // taken back here.
    if (operation == nullptr) {
        delete call;
        std::lock_guard<std::mutex> lock(mutex);
        choices.erase(id);
        return audio_codes::failed;
    }
    // Set under the loop's lock: the operation cannot finish before it is in place.
    pa_operation_set_state_callback(operation, OnChoiceOperationState, call);
    // Gives up our reference alone: the library holds its own while the operation runs, so the
    // callbacks still come.
    pa_operation_unref(operation);
    return 0;
}

AudioResult PulseServer::ChooseProfile(const std::string& cardId, const std::string& profile) {
    return SendChoice(true, cardId, profile);
}

AudioResult PulseServer::ChoosePort(const std::string& endpointId, const std::string& port) {
    return SendChoice(false, endpointId, port);
}

// Joins three maps: a port entry gives the card's index, cardNames turns that into a name, and
// endpoints gives the object with its id and order. The raw pointers in byCard hold just as long
// as the mutex does.
std::vector<CardListing> PulseServer::Cards() {
    std::vector<CardListing> listed;
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::map<std::string, std::vector<const Endpoint*>> byCard;
        for (const auto& [id, entry] : ports) {
            if (!entry.present) continue;
            auto name = cardNames.find(entry.card);
            auto endpoint = endpoints.find(id);
            // Leaves out endpoints whose card is not known, such as sinks that belong to no card.
            if (name == cardNames.end() || endpoint == endpoints.end()) continue;
            byCard[name->second].push_back(endpoint->second.get());
        }
        for (const auto& [name, card] : cards) {
            listed.push_back(card);
            // A card without endpoints gets an empty list here, so it is still listed and its
            // profile can be chosen.
            std::vector<const Endpoint*>& given = byCard[name];
            std::sort(given.begin(), given.end(),
                      [](const Endpoint* a, const Endpoint* b) { return a->order < b->order; });
            for (const Endpoint* endpoint : given)
                listed.back().endpointIds.push_back(endpoint->id);
        }
    }
    // The map goes by name; this restores the order in which the cards first came. It works on
    // copies, so it needs no lock.
    std::sort(listed.begin(), listed.end(),
              [](const CardListing& a, const CardListing& b) { return a.order < b.order; });
    return listed;
}

EndpointPorts PulseServer::Ports(const std::string& endpointId) {
    EndpointPorts listed;
    listed.endpointId = endpointId;
    std::lock_guard<std::mutex> lock(mutex);
    // The side of a card whose profile is off has no ports, but its card,
    // whose profile can be chosen again.
    const std::optional<EndpointName> parsed = ParseEndpointId(endpointId);
    // Such an id carries the card's name itself, so the lookup by index is not needed.
    if (parsed &&
        (parsed->kind == EndpointKind::cardSink || parsed->kind == EndpointKind::cardSource)) {
        auto found = endpoints.find(endpointId);
        if (found != endpoints.end() && found->second->present && cards.count(parsed->name) > 0) {
            listed.cardId = parsed->name;
        }
        return listed;
    }
    auto entry = ports.find(endpointId);
    // An endpoint that is unknown or gone gives a result with just its id filled in, not an error.
    if (entry == ports.end() || !entry->second.present) return listed;
    auto name = cardNames.find(entry->second.card);
    // An endpoint without a known card still gets its ports listed; the card's id is simply not
    // set.
    if (name != cardNames.end()) listed.cardId = name->second;
    listed.ports = entry->second.ports;
    listed.activePort = entry->second.activePort;
    return listed;
}
