/*
 * Queues endpoint and card events under one mutex and hands them one at a time to the matching
 * listener on a worker thread. Post filters and appends, Run takes from the front, and ForCards
 * decides at both ends which listener an event belongs to. The queue and its mutex live in a
 * shared block that Run co-owns, so the thread can finish its loop even after the dispatcher is
 * gone. Listeners are called with the mutex released.
 */
#include "platform/linux/pulse/notification_dispatcher.h"

#include "platform/linux/frame_wake.h"

// The thread gets its own share of the queue and never sees this object. The queue member must
// stay declared before the thread, since members are initialised in that order and Run needs a
// finished queue.
NotificationDispatcher::NotificationDispatcher()
    : queue(std::make_shared<Queue>()), thread(Run, queue) {}

NotificationDispatcher::~NotificationDispatcher() {
    std::shared_ptr<AudioEndpointListener> listener;
    std::shared_ptr<AudioCardListener> cardListener;
    {
        std::lock_guard<std::mutex> lock(queue->mutex);
        queue->stopping = true;
        queue->events.clear();
        // Swapped into locals so that a listener whose last share this is gets destroyed at the
        // end of the function, with the mutex free.
        listener.swap(queue->listener);
        cardListener.swap(queue->cardListener);
    }
    queue->wake.notify_all();
    // Dropping the last share from a notice runs this on the thread itself.
    if (thread.get_id() == std::this_thread::get_id()) {
        // A thread cannot join itself. Run goes on after the current notice, locks the queue it
        // co-owns, sees stopping and returns.
        thread.detach();
    } else {
        // Waits out a notice in progress, so no listener is called once the destructor has
        // returned.
        thread.join();
    }
}

void NotificationDispatcher::Listen(std::shared_ptr<AudioEndpointListener> listener) {
    std::lock_guard<std::mutex> lock(queue->mutex);
    queue->listener = std::move(listener);
}

// Card events stay queued in their order. This does not wait for a notice Run has already taken
// out, so that one may still arrive after the return.
void NotificationDispatcher::Stop() {
    std::shared_ptr<AudioEndpointListener> listener;  // dropped after the lock
    std::lock_guard<std::mutex> lock(queue->mutex);
    std::erase_if(queue->events, [](const EndpointEvent& event) { return !ForCards(event); });
    listener.swap(queue->listener);
}

void NotificationDispatcher::ListenCards(std::shared_ptr<AudioCardListener> listener) {
    std::lock_guard<std::mutex> lock(queue->mutex);
    queue->cardListener = std::move(listener);
}

void NotificationDispatcher::StopCards() {
    std::shared_ptr<AudioCardListener> listener;  // dropped after the lock
    std::lock_guard<std::mutex> lock(queue->mutex);
    std::erase_if(queue->events, ForCards);
    listener.swap(queue->cardListener);
}

// A new card kind must be added here as well as to the card Deliver; otherwise it goes to the
// endpoint listener, whose switch ignores it.
bool NotificationDispatcher::ForCards(const EndpointEvent& event) {
    switch (event.kind) {
        case EndpointEvent::Kind::cardChanged:
        case EndpointEvent::Kind::cardRemoved:
        case EndpointEvent::Kind::portsChanged:
        case EndpointEvent::Kind::profileChosen:
        case EndpointEvent::Kind::portChosen:
            return true;
        default:
            return false;
    }
}

void NotificationDispatcher::Post(std::vector<EndpointEvent> events) {
    if (events.empty()) return;
    // Once the events are in, a notice may destroy this object: the wake-up
    // goes through a share of the queue, not through this.
    const std::shared_ptr<Queue> shared = queue;
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        if (shared->stopping) return;
        // Only what someone listens to is kept.
        for (EndpointEvent& event : events) {
            // With only an endpoint listener set, a batch of volumeChanged and portsChanged queues
            // just the first.
            if ((ForCards(event) ? shared->cardListener != nullptr : shared->listener != nullptr)) {
                shared->events.push_back(std::move(event));
            }
        }
    }
    shared->wake.notify_one();
}

void NotificationDispatcher::Run(std::shared_ptr<Queue> queue) {
    std::unique_lock<std::mutex> lock(queue->mutex);
    for (;;) {
        queue->wake.wait(lock, [&] { return queue->stopping || !queue->events.empty(); });
        // Tested before the queue is read, so stopping wins over events still waiting.
        if (queue->stopping) return;
        EndpointEvent event = std::move(queue->events.front());
        queue->events.pop_front();
        // Called without the lock, kept alive for the call.
        std::shared_ptr<AudioEndpointListener> listener;
        std::shared_ptr<AudioCardListener> cardListener;
        if (ForCards(event)) {
            cardListener = queue->cardListener;
        } else {
            listener = queue->listener;
        }
        // Lets a listener call Stop or Post from inside a notice without deadlock, and keeps Post
        // from waiting on a slow listener.
        lock.unlock();
        if (listener != nullptr) Deliver(*listener, event);
        if (cardListener != nullptr) Deliver(*cardListener, event);
        // Released before relocking: if this is the last share, the listener's destructor runs
        // here and may take the same mutex.
        listener.reset();
        cardListener.reset();
        // Once the listener has changed its lists, the window may show it.
        WakeFrameLoop();
        lock.lock();
    }
}

void NotificationDispatcher::Deliver(AudioEndpointListener& listener, const EndpointEvent& event) {
    switch (event.kind) {
        case EndpointEvent::Kind::added:
            listener.OnEndpointAdded(event.id);
            break;
        case EndpointEvent::Kind::removed:
            listener.OnEndpointRemoved(event.id);
            break;
        case EndpointEvent::Kind::stateChanged:
            listener.OnStateChanged(event.id, event.state);
            break;
        case EndpointEvent::Kind::defaultChanged:
            // A default change with hasId false reaches the listener as nullopt, meaning the flow
            // has no default endpoint.
            listener.OnDefaultChanged(
                event.flow, event.role,
                event.hasId ? std::optional<std::string>(event.id) : std::nullopt);
            break;
        case EndpointEvent::Kind::nameChanged:
            listener.OnNameChanged(event.id);
            break;
        case EndpointEvent::Kind::volumeChanged:
            listener.OnVolumeChanged(event.id);
            break;
        case EndpointEvent::Kind::switched:
            listener.OnDefaultSwitched(event.ticket, event.result);
            break;
        case EndpointEvent::Kind::switchUnanswered:
            listener.OnDefaultSwitchUnanswered(event.ticket);
            break;
        default:
            break;
    }
}

// Run picks the overload through ForCards, so endpoint kinds do not get here. Only the two chosen
// kinds pass on choice and result.
void NotificationDispatcher::Deliver(AudioCardListener& listener, const EndpointEvent& event) {
    switch (event.kind) {
        case EndpointEvent::Kind::cardChanged:
            listener.OnCardChanged(event.id);
            break;
        case EndpointEvent::Kind::cardRemoved:
            listener.OnCardRemoved(event.id);
            break;
        case EndpointEvent::Kind::portsChanged:
            listener.OnPortsChanged(event.id);
            break;
        case EndpointEvent::Kind::profileChosen:
            listener.OnProfileChosen(event.id, event.choice, event.result);
            break;
        case EndpointEvent::Kind::portChosen:
            listener.OnPortChosen(event.id, event.choice, event.result);
            break;
        default:
            break;
    }
}
