// A scripted cards service, for the window's tests and the faults no test
// card produces on demand (a choice the system refuses to send, a card that
// goes while its menu is open, an answer that comes only when the test says).
//
// Provides: an AudioCards over cards and ports that a test sets; choices
// logged, and applied as a sound server would (the card's profile or the
// endpoint's port changes, a change notice, then the answer), unless the
// test holds the answers back or has the choice refused. Notices go to the
// listener on the thread that calls; every method may be called from any
// thread, and the lock is never held while the listener is called.
#pragma once

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/audio_cards.h"

class FakeAudioCards : public AudioCards {
  public:
    struct Choice {
        bool profile;
        std::string target;  // card or endpoint
        std::string choice;
    };

    // What the test sets; a notice for it comes with Notify*.
    void SetCard(CardListing card);
    void RemoveCard(const std::string& cardId);
    void SetPorts(EndpointPorts ports);
    // A jack plugged or pulled: the port's availability, and where the
    // server's policy moves the endpoint to (empty: it stays).
    void SetPortAvailable(const std::string& endpointId, const std::string& port,
                          Availability available, const std::string& moveTo = "");
    void NotifyCardChanged(const std::string& cardId);
    void NotifyCardRemoved(const std::string& cardId);
    void NotifyPortsChanged(const std::string& endpointId);

    // A profile or port by this name is refused when the answer comes.
    std::set<std::string> refused;
    // The choice cannot even be sent: ChooseProfile and ChoosePort return it.
    AudioResult sendFailure = 0;
    // Held answers come only with AnswerHeld.
    bool holdAnswers = false;
    void AnswerHeld();

    std::vector<Choice> Choices() const;
    bool Listening() const;

    std::vector<CardListing> Cards() override;
    EndpointPorts Ports(const std::string& endpointId) override;
    AudioResult ChooseProfile(const std::string& cardId, const std::string& profile) override;
    AudioResult ChoosePort(const std::string& endpointId, const std::string& port) override;
    AudioResult Listen(std::shared_ptr<AudioCardListener> listener) override;
    void StopListening() override;

  private:
    AudioResult Choose(const Choice& choice);
    void Apply(const Choice& choice);
    std::shared_ptr<AudioCardListener> Listener() const;

    mutable std::mutex mutex;
    std::vector<CardListing> cards;
    std::vector<EndpointPorts> ports;
    std::vector<Choice> choices;
    std::vector<Choice> held;
    std::shared_ptr<AudioCardListener> listener;
    uint64_t nextOrder = 0;
};
