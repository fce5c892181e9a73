/*
 * Keeps cards and ports in plain lists under one mutex and plays choices back against them.
 * ChooseProfile and ChoosePort both go through Choose, which logs the choice and then fails it,
 * parks it in the held list or passes it to Apply. Apply edits the lists under the lock, releases
 * it, and then sends the change notice followed by the answer. SetCard, RemoveCard and SetPorts
 * change the lists silently, whereas SetPortAvailable sends its own notice.
 */
#include "support/fake_audio_cards.h"

#include <algorithm>

namespace {

// The top bit is set, so as a signed 32-bit code this is negative, the same sign that Choose takes
// as failure in sendFailure.
constexpr AudioResult refusedCode = static_cast<AudioResult>(0x80004005u);

}  // namespace

// The caller's order is overwritten in both cases. Cards A and B get 0 and 1; setting A again
// keeps 0, but removing A first and then setting it gives 2, because numbers are not reused.
void FakeAudioCards::SetCard(CardListing card) {
    std::lock_guard<std::mutex> guard(mutex);
    for (CardListing& listed : cards) {
        if (listed.id != card.id) continue;
        card.order = listed.order;
        listed = std::move(card);
        return;
    }
    card.order = nextOrder++;
    cards.push_back(std::move(card));
}

void FakeAudioCards::RemoveCard(const std::string& cardId) {
    std::lock_guard<std::mutex> guard(mutex);
    std::erase_if(cards, [&](const CardListing& card) { return card.id == cardId; });
}

void FakeAudioCards::SetPorts(EndpointPorts endpoint) {
    std::lock_guard<std::mutex> guard(mutex);
    for (EndpointPorts& listed : ports) {
        if (listed.endpointId != endpoint.endpointId) continue;
        listed = std::move(endpoint);
        return;
    }
    ports.push_back(std::move(endpoint));
}

// An unknown endpoint or port changes no availability, yet the notice still goes out. The inner
// block ends the lock first, since NotifyPortsChanged takes the same non-recursive mutex.
void FakeAudioCards::SetPortAvailable(const std::string& endpointId, const std::string& port,
                                      Availability available, const std::string& moveTo) {
    {
        std::lock_guard<std::mutex> guard(mutex);
        for (EndpointPorts& listed : ports) {
            if (listed.endpointId != endpointId) continue;
            for (PortListing& listedPort : listed.ports) {
                if (listedPort.name == port) listedPort.available = available;
            }
            if (!moveTo.empty()) listed.activePort = moveTo;
        }
    }
    NotifyPortsChanged(endpointId);
}

// Returns a shared copy, so the listener stays alive through a call even if StopListening runs
// meanwhile. Callers must not hold the mutex.
std::shared_ptr<AudioCardListener> FakeAudioCards::Listener() const {
    std::lock_guard<std::mutex> guard(mutex);
    return listener;
}

void FakeAudioCards::NotifyCardChanged(const std::string& cardId) {
    if (auto to = Listener()) to->OnCardChanged(cardId);
}

void FakeAudioCards::NotifyCardRemoved(const std::string& cardId) {
    if (auto to = Listener()) to->OnCardRemoved(cardId);
}

void FakeAudioCards::NotifyPortsChanged(const std::string& endpointId) {
    if (auto to = Listener()) to->OnPortsChanged(endpointId);
}

std::vector<FakeAudioCards::Choice> FakeAudioCards::Choices() const {
    std::lock_guard<std::mutex> guard(mutex);
    return choices;
}

bool FakeAudioCards::Listening() const {
    return Listener() != nullptr;
}

std::vector<CardListing> FakeAudioCards::Cards() {
    std::lock_guard<std::mutex> guard(mutex);
    return cards;
}

EndpointPorts FakeAudioCards::Ports(const std::string& endpointId) {
    std::lock_guard<std::mutex> guard(mutex);
    for (const EndpointPorts& listed : ports) {
        if (listed.endpointId == endpointId) return listed;
    }
    return {};
}

AudioResult FakeAudioCards::ChooseProfile(const std::string& cardId, const std::string& profile) {
    return Choose({true, cardId, profile});
}

AudioResult FakeAudioCards::ChoosePort(const std::string& endpointId, const std::string& port) {
    return Choose({false, endpointId, port});
}

AudioResult FakeAudioCards::Choose(const Choice& choice) {
    {
        std::lock_guard<std::mutex> guard(mutex);
        // Logged before the failure check, so a choice that could not be sent still shows up in
        // Choices.
        choices.push_back(choice);
        if (sendFailure < 0) return sendFailure;
        if (holdAnswers) {
            held.push_back(choice);
            return 0;
        }
    }
    Apply(choice);
    return 0;
}

void FakeAudioCards::AnswerHeld() {
    std::vector<Choice> answering;
    {
        std::lock_guard<std::mutex> guard(mutex);
        // Swapping the list out lets a listener make new choices while being answered; with
        // holdAnswers still set, those wait for the next AnswerHeld.
        answering.swap(held);
    }
    for (const Choice& choice : answering) Apply(choice);
}

void FakeAudioCards::Apply(const Choice& choice) {
    bool refuse = false;
    {
        std::lock_guard<std::mutex> guard(mutex);
        // Looked up when the answer is given, so a name added to refused while the choice was held
        // still counts.
        refuse = refused.count(choice.choice) != 0;
        if (!refuse && choice.profile) {
            for (CardListing& card : cards) {
                if (card.id == choice.target) card.activeProfile = choice.choice;
            }
        } else if (!refuse) {
            for (EndpointPorts& listed : ports) {
                if (listed.endpointId == choice.target) listed.activePort = choice.choice;
            }
        }
    }
    if (!refuse) {
        if (choice.profile) {
            NotifyCardChanged(choice.target);
        } else {
            NotifyPortsChanged(choice.target);
        }
    }
    // Fetched again because the change notice may have led the listener to be replaced or removed.
    auto to = Listener();
    if (to == nullptr) return;
    const AudioResult code = refuse ? refusedCode : 0;
    if (choice.profile) {
        to->OnProfileChosen(choice.target, choice.choice, code);
    } else {
        to->OnPortChosen(choice.target, choice.choice, code);
    }
}

AudioResult FakeAudioCards::Listen(std::shared_ptr<AudioCardListener> to) {
    std::lock_guard<std::mutex> guard(mutex);
    listener = std::move(to);
    return 0;
}

void FakeAudioCards::StopListening() {
    std::lock_guard<std::mutex> guard(mutex);
    listener.reset();
}
