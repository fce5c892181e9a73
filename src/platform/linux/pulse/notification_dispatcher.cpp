#include "platform/linux/pulse/notification_dispatcher.h"

#include <algorithm>

#include "platform/linux/frame_wake.h"

NotificationDispatcher::NotificationDispatcher()
    : queue(std::make_shared<Queue>()), thread(Run, queue) {}

NotificationDispatcher::~NotificationDispatcher() {
    std::vector<IMMNotificationClient*> clients;
    {
        std::lock_guard<std::mutex> lock(queue->mutex);
        queue->stopping = true;
        queue->events.clear();
        clients.swap(queue->clients);
    }
    queue->wake.notify_all();
    // Dropping the last reference from a handler runs this on the thread itself.
    if (thread.get_id() == std::this_thread::get_id()) {
        thread.detach();
    } else {
        thread.join();
    }
    for (IMMNotificationClient* client : clients) client->Release();
}

HRESULT NotificationDispatcher::Register(IMMNotificationClient* client) {
    if (client == nullptr) return E_POINTER;
    client->AddRef();
    std::lock_guard<std::mutex> lock(queue->mutex);
    queue->clients.push_back(client);
    return S_OK;
}

HRESULT NotificationDispatcher::Unregister(IMMNotificationClient* client) {
    {
        std::lock_guard<std::mutex> lock(queue->mutex);
        auto found = std::find(queue->clients.begin(), queue->clients.end(), client);
        if (found == queue->clients.end()) return E_NOTFOUND;
        queue->clients.erase(found);
    }
    client->Release();
    return S_OK;
}

void NotificationDispatcher::Post(std::vector<EndpointEvent> events) {
    if (events.empty()) return;
    // Once the events are in, a handler may destroy this object: the wake-up
    // goes through a share of the queue, not through this.
    const std::shared_ptr<Queue> shared = queue;
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        if (shared->stopping || shared->clients.empty()) return;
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
        // The clients are called without the lock, each kept alive for the call.
        std::vector<IMMNotificationClient*> clients = queue->clients;
        for (IMMNotificationClient* client : clients) client->AddRef();
        lock.unlock();
        for (IMMNotificationClient* client : clients) {
            Deliver(client, event);
            client->Release();
        }
        // Once the clients have changed their lists, the window may show it.
        WakeFrameLoop();
        lock.lock();
    }
}

void NotificationDispatcher::Deliver(IMMNotificationClient* client, const EndpointEvent& event) {
    const LPCWSTR id = event.hasId ? event.id.c_str() : nullptr;
    switch (event.kind) {
        case EndpointEvent::Kind::added:
            client->OnDeviceAdded(id);
            break;
        case EndpointEvent::Kind::removed:
            client->OnDeviceRemoved(id);
            break;
        case EndpointEvent::Kind::stateChanged:
            client->OnDeviceStateChanged(id, event.state);
            break;
        case EndpointEvent::Kind::defaultChanged:
            client->OnDefaultDeviceChanged(event.flow, event.role, id);
            break;
        case EndpointEvent::Kind::propertyChanged:
            client->OnPropertyValueChanged(id, event.key);
            break;
    }
}
