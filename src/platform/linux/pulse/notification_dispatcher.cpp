#include "platform/linux/pulse/notification_dispatcher.h"

#include "platform/linux/frame_wake.h"

NotificationDispatcher::NotificationDispatcher()
    : queue(std::make_shared<Queue>()), thread(Run, queue) {}

NotificationDispatcher::~NotificationDispatcher() {
    std::shared_ptr<AudioEndpointListener> listener;
    {
        std::lock_guard<std::mutex> lock(queue->mutex);
        queue->stopping = true;
        queue->events.clear();
        listener.swap(queue->listener);
    }
    queue->wake.notify_all();
    // Dropping the last share from a notice runs this on the thread itself.
    if (thread.get_id() == std::this_thread::get_id()) {
        thread.detach();
    } else {
        thread.join();
    }
}

void NotificationDispatcher::Listen(std::shared_ptr<AudioEndpointListener> listener) {
    std::lock_guard<std::mutex> lock(queue->mutex);
    queue->listener = std::move(listener);
}

void NotificationDispatcher::Stop() {
    std::shared_ptr<AudioEndpointListener> listener;  // dropped after the lock
    std::lock_guard<std::mutex> lock(queue->mutex);
    queue->events.clear();
    listener.swap(queue->listener);
}

void NotificationDispatcher::Post(std::vector<EndpointEvent> events) {
    if (events.empty()) return;
    // Once the events are in, a notice may destroy this object: the wake-up
    // goes through a share of the queue, not through this.
    const std::shared_ptr<Queue> shared = queue;
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        if (shared->stopping || shared->listener == nullptr) return;
        for (EndpointEvent& event : events) shared->events.push_back(std::move(event));
    }
    shared->wake.notify_one();
}

void NotificationDispatcher::Run(std::shared_ptr<Queue> queue) {
    std::unique_lock<std::mutex> lock(queue->mutex);
    for (;;) {
        queue->wake.wait(lock, [&] { return queue->stopping || !queue->events.empty(); });
        if (queue->stopping) return;
        EndpointEvent event = std::move(queue->events.front());
        queue->events.pop_front();
        // Called without the lock, kept alive for the call.
        std::shared_ptr<AudioEndpointListener> listener = queue->listener;
        lock.unlock();
        if (listener != nullptr) Deliver(*listener, event);
        listener.reset();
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
    }
}
