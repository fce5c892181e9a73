/*
 * Keeps a picture of the sound cards and of each followed endpoint's ports, and carries profile
 * and port choices to the card service. The service's notices only mark a shared, mutex-guarded
 * record; RefreshIfStale takes that mark, reads cards and ports anew, notes port changes not asked
 * for here and then handles the answers. A choice that was sent is remembered until an answer or a
 * later reading clears it. Start has to come first: without a service the refresh and the choices
 * do nothing.
 */
#include "audio/sound_cards.h"

#include <algorithm>
#include <utility>

#include "util/check_result.h"

namespace {

// Ports returns a reference, so its answer without a service needs an object that outlives the
// call.
const EndpointPorts noPorts;

const PortListing* FindPort(const EndpointPorts& ports, const std::string& name) {
    for (const PortListing& port : ports.ports) {
        if (port.name == name) return &port;
    }
    return nullptr;
}

// Gives back a reference to one of its arguments, so both must outlive its use; the callers here
// copy it at once.
const std::string& Described(const std::string& description, const std::string& name) {
    return description.empty() ? name : description;
}

}  // namespace

std::string PortLabel(const PortListing& port) {
    std::string label = Described(port.description, port.name);
    if (port.available == Availability::no) label += " (unplugged)";
    return label;
}

std::string ProfileLabel(const ProfileListing& profile) {
    std::string label = Described(profile.description, profile.name);
    if (profile.available == Availability::no) label += " (unavailable)";
    return label;
}

bool OffersPortChoice(const EndpointPorts& ports) {
    return ports.ports.size() > 1;
}

// The pointers lead into cards and hold only while that vector is unchanged.
std::vector<const CardListing*> CardsWithoutEndpoint(const std::vector<CardListing>& cards) {
    std::vector<const CardListing*> without;
    for (const CardListing& card : cards) {
        if (card.endpointIds.empty()) without.push_back(&card);
    }
    return without;
}

// An empty active port on either side leaves nothing to compare. With "a" before and "b" after, an
// asked "b" gives none, while an asked "c" or no ask gives a change to "b". The device is left for
// the caller to fill in.
std::optional<PortChange> UnaskedPortChange(const EndpointPorts& before, const EndpointPorts& after,
                                            const std::optional<std::string>& asked) {
    if (before.activePort.empty() || after.activePort.empty()) return std::nullopt;
    if (before.activePort == after.activePort) return std::nullopt;
    if (asked && *asked == after.activePort) return std::nullopt;
    PortChange change;
    change.endpointId = after.endpointId;
    const PortListing* port = FindPort(after, after.activePort);
    change.port = port != nullptr ? Described(port->description, port->name) : after.activePort;
    return change;
}

std::string PortChangeText(const PortChange& change) {
    if (change.device.empty()) return change.port;
    return change.port + " \xE2\x80\x94 " + change.device;
}

// Holds a share of the notices and not of SoundCards, so a handler still running while SoundCards
// goes away writes to memory that is alive.
class SoundCards::Listener : public AudioCardListener {
  public:
    explicit Listener(std::shared_ptr<Notices> kept) : notices(std::move(kept)) {}
    void OnCardChanged(const std::string&) override { Mark(); }
    void OnCardRemoved(const std::string&) override { Mark(); }
    void OnPortsChanged(const std::string&) override { Mark(); }
    void OnProfileChosen(const std::string& cardId, const std::string& profile,
                         AudioResult code) override {
        Keep({true, cardId, profile, code});
    }
    void OnPortChosen(const std::string& endpointId, const std::string& port,
                      AudioResult code) override {
        Keep({false, endpointId, port, code});
    }

  private:
    void Mark() {
        std::lock_guard<std::mutex> guard(notices->mutex);
        notices->any = true;
    }
    void Keep(Notices::Answer answer) {
        std::lock_guard<std::mutex> guard(notices->mutex);
        // An answer sets the mark too: without it RefreshIfStale could return early and leave the
        // answer unread.
        notices->any = true;
        notices->answers.push_back(std::move(answer));
    }
    std::shared_ptr<Notices> notices;
};

SoundCards::~SoundCards() {
    if (service != nullptr) service->StopListening();
}

void SoundCards::Start(std::unique_ptr<AudioCards> cardService) {
    service = std::move(cardService);
    if (service == nullptr) return;
    listener = std::make_shared<Listener>(notices);
    // Listening starts before the first reading, so a change in between leaves a mark for a later
    // pass instead of being missed.
    service->Listen(listener);
    RefreshIfStale();
}

bool SoundCards::RefreshIfStale(const std::vector<std::string>& endpointIds) {
    if (service == nullptr) return false;
    std::vector<Notices::Answer> answers;
    {
        std::lock_guard<std::mutex> guard(notices->mutex);
        // An endpoint the lists gained is followed from its first pass.
        const bool newEndpoint =
            std::any_of(endpointIds.begin(), endpointIds.end(),
                        [&](const std::string& id) { return ports.count(id) == 0; });
        if (!notices->any && !newEndpoint) return false;
        // Cleared before the service is read: a notice that comes during the reading sets it again
        // and brings another pass. Clearing it afterwards would lose that notice.
        notices->any = false;
        answers.swap(notices->answers);
    }
    cards = service->Cards();
    std::stable_sort(cards.begin(), cards.end(),
                     [](const CardListing& a, const CardListing& b) { return a.order < b.order; });

    std::set<std::string> followed(endpointIds.begin(), endpointIds.end());
    for (const CardListing& card : cards)
        followed.insert(card.endpointIds.begin(), card.endpointIds.end());
    // Without the lists' ids, those followed so far stay followed.
    if (endpointIds.empty()) {
        for (const auto& [id, kept] : ports) followed.insert(id);
    }
    std::map<std::string, EndpointPorts> read;
    for (const std::string& id : followed) {
        EndpointPorts now = service->Ports(id);
        auto asked = portsAsked.find(id);
        const std::optional<std::string> wanted =
            asked != portsAsked.end() ? std::optional<std::string>(asked->second) : std::nullopt;
        if (auto before = ports.find(id); before != ports.end()) {
            // Compared before the ask is dropped below, so the pass in which the asked port turns
            // active still counts as asked. An endpoint read for the first time has no earlier
            // listing and reports nothing.
            if (std::optional<PortChange> change = UnaskedPortChange(before->second, now, wanted)) {
                const CardListing* card = Card(now.cardId);
                if (card != nullptr) change->device = card->description;
                changes.push_back(std::move(*change));
            }
        }
        if (wanted && now.activePort == *wanted) portsAsked.erase(asked);
        read[id] = std::move(now);
    }
    // Endpoints no longer followed fall out here, and references handed out by Ports end with the
    // old map.
    ports.swap(read);
    // Handled last, so that a refusal's text is made from the cards and ports just read.
    for (const Notices::Answer& answer : answers) Answered(answer);
    return true;
}

void SoundCards::Answered(const Notices::Answer& answer) {
    if (answer.profile) {
        auto asked = profilesAsked.find(answer.target);
        // Only an answer to the latest choice settles it: after asking for "a" and then "b", the
        // answer to "a" leaves "b" waiting.
        if (asked != profilesAsked.end() && asked->second == answer.choice) {
            profilesAsked.erase(asked);
            if (!AudioFailed(answer.code)) profilesMade[answer.target] = answer.choice;
        }
    } else if (AudioFailed(answer.code)) {
        // An accepted port stays asked until a reading shows it active; only a refusal ends the
        // ask here.
        auto asked = portsAsked.find(answer.target);
        if (asked != portsAsked.end() && asked->second == answer.choice) portsAsked.erase(asked);
    }
    if (AudioFailed(answer.code))
        TellRefusal(answer.profile, answer.target, answer.choice, answer.code);
}

void SoundCards::TellRefusal(bool profile, const std::string& target, const std::string& choice,
                             AudioResult code) {
    std::string what = choice;
    std::string of = target;
    if (profile) {
        if (const CardListing* card = Card(target)) {
            of = Described(card->description, card->id);
            for (const ProfileListing& listed : card->profiles) {
                if (listed.name == choice) what = Described(listed.description, listed.name);
            }
        }
    } else {
        if (auto name = endpointNames.find(target); name != endpointNames.end()) of = name->second;
        if (auto listed = ports.find(target); listed != ports.end()) {
            if (const PortListing* port = FindPort(listed->second, choice)) {
                what = Described(port->description, port->name);
            }
        }
    }
    PrintFailureLine("Failed to set " + std::string(profile ? "profile" : "port") + " \"" + what +
                         "\" of \"" + of + "\": ",
                     static_cast<uint32_t>(code));
}

// A card without endpoints settles as soon as the profile is active, since there is no id left to
// wait for.
void SoundCards::SettleProfileChoices(const std::set<std::string>& listed) {
    for (auto made = profilesMade.begin(); made != profilesMade.end();) {
        const CardListing* card = Card(made->first);
        // Right after the answer the card may still read as before: only the
        // profile itself, with its endpoints listed, ends it (or the card going).
        const bool settled =
            card == nullptr ||
            (card->activeProfile == made->second &&
             std::all_of(card->endpointIds.begin(), card->endpointIds.end(),
                         [&](const std::string& id) { return listed.count(id) != 0; }));
        made = settled ? profilesMade.erase(made) : std::next(made);
    }
}

const CardListing* SoundCards::Card(const std::string& cardId) const {
    if (cardId.empty()) return nullptr;
    for (const CardListing& card : cards) {
        if (card.id == cardId) return &card;
    }
    return nullptr;
}

// The search through the cards' own lists covers an endpoint whose port listing names no known
// card.
const CardListing* SoundCards::CardOf(const std::string& endpointId) {
    if (const CardListing* card = Card(Ports(endpointId).cardId)) return card;
    for (const CardListing& card : cards) {
        if (std::find(card.endpointIds.begin(), card.endpointIds.end(), endpointId) !=
            card.endpointIds.end()) {
            return &card;
        }
    }
    return nullptr;
}

const EndpointPorts& SoundCards::Ports(const std::string& endpointId) {
    if (service == nullptr) return noPorts;
    auto listed = ports.find(endpointId);
    // Read once and then kept: the entry is what the next refresh compares with, and it keeps the
    // endpoint followed when that refresh is given no ids.
    if (listed == ports.end()) listed = ports.emplace(endpointId, service->Ports(endpointId)).first;
    return listed->second;
}

void SoundCards::ChooseProfile(const std::string& cardId, const std::string& profile) {
    if (service == nullptr) return;
    const AudioResult sent = service->ChooseProfile(cardId, profile);
    if (AudioFailed(sent)) {
        TellRefusal(true, cardId, profile, sent);
        return;
    }
    // An answer that is already in only waits in the notices until a refresh, so noting the ask
    // after sending loses nothing. The new choice also ends the wait for a profile made earlier.
    profilesAsked[cardId] = profile;
    profilesMade.erase(cardId);
}

void SoundCards::ChoosePort(const std::string& endpointId, const std::string& port,
                            const std::string& endpointName) {
    if (service == nullptr) return;
    // Stored before sending, because a refusal of the sending itself already needs the name.
    endpointNames[endpointId] = endpointName;
    const AudioResult sent = service->ChoosePort(endpointId, port);
    if (AudioFailed(sent)) {
        TellRefusal(false, endpointId, port, sent);
        return;
    }
    portsAsked[endpointId] = port;
}

// Hands each change over once, leaving the list empty.
std::vector<PortChange> SoundCards::TakePortChanges() {
    return std::exchange(changes, {});
}

void StartSoundCards(SoundCards& cards) {
    cards.Start(StartAudioCards());
}
