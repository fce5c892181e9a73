// Delivers endpoint and card notices to their listeners from a thread of its
// own, in the order they were posted (one order for both, as the server made
// the changes).
//
// The listener takes the model's lock, and the user-interface thread may hold
// that lock while it waits for the sound server main loop's lock (to send a
// change or open a meter). So the main loop only posts here and never calls
// the listener itself.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/audio_cards.h"
#include "platform/audio_endpoints.h"

struct EndpointEvent {
    enum class Kind {
        added,
        removed,
        stateChanged,
        defaultChanged,
        nameChanged,
        volumeChanged,
        switched,
        switchUnanswered,
        // For the cards' listener; id is the card's or the endpoint's.
        cardChanged,
        cardRemoved,
        portsChanged,
        profileChosen,
        portChosen,
    };
    Kind kind;
    std::string id;
    bool hasId = true;  // false: a default change to no endpoint
    uint32_t state = 0;
    Flow flow = Flow::playback;
    Role role = Role::console;
    uint64_t ticket = 0;     // of a default switch
    AudioResult result = 0;  // its answer, or a choice's
    std::string choice{};    // the profile or port chosen
};

class NotificationDispatcher {
  public:
    NotificationDispatcher();
    ~NotificationDispatcher();
    NotificationDispatcher(const NotificationDispatcher&) = delete;
    NotificationDispatcher& operator=(const NotificationDispatcher&) = delete;

    // Holds the listener until Stop or destruction; one listener at a time.
    void Listen(std::shared_ptr<AudioEndpointListener> listener);
    // Drops the listener and the events not yet delivered.
    void Stop();
    // The same for the cards' listener, which has notices of its own.
    void ListenCards(std::shared_ptr<AudioCardListener> listener);
    void StopCards();
    void Post(std::vector<EndpointEvent> events);

  private:
    // Shared with the thread, which may outlive this object when the last
    // share of the service is dropped from inside a notice.
    struct Queue {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<EndpointEvent> events;
        std::shared_ptr<AudioEndpointListener> listener;
        std::shared_ptr<AudioCardListener> cardListener;
        bool stopping = false;
    };
    static void Run(std::shared_ptr<Queue> queue);
    static bool ForCards(const EndpointEvent& event);
    static void Deliver(AudioEndpointListener& listener, const EndpointEvent& event);
    static void Deliver(AudioCardListener& listener, const EndpointEvent& event);

    std::shared_ptr<Queue> queue;
    std::thread thread;
};
