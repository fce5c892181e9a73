// Delivers endpoint notifications to the registered IMMNotificationClients
// from a thread of its own, in the order they were posted.
//
// The handlers take the model's lock, and the user-interface thread may hold
// that lock while it waits for a reply from the sound server's main loop.
// So the main loop only posts here and never calls a client itself.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/mmdevice.h"

struct EndpointEvent {
    enum class Kind { added, removed, stateChanged, defaultChanged, propertyChanged };
    Kind kind;
    std::wstring id;
    bool hasId = true;  // false: a default change to no endpoint
    DWORD state = 0;
    EDataFlow flow = eRender;
    ERole role = eConsole;
    PROPERTYKEY key{};
};

class NotificationDispatcher {
  public:
    NotificationDispatcher();
    ~NotificationDispatcher();
    NotificationDispatcher(const NotificationDispatcher&) = delete;
    NotificationDispatcher& operator=(const NotificationDispatcher&) = delete;

    // Holds a reference to the client while it is registered.
    HRESULT Register(IMMNotificationClient* client);
    HRESULT Unregister(IMMNotificationClient* client);
    void Post(std::vector<EndpointEvent> events);

  private:
    // Shared with the thread, which may outlive this object when the last
    // reference to the layer is dropped from inside a handler.
    struct Queue {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<EndpointEvent> events;
        std::vector<IMMNotificationClient*> clients;
        bool stopping = false;
    };
    static void Run(std::shared_ptr<Queue> queue);
    static void Deliver(IMMNotificationClient* client, const EndpointEvent& event);

    std::shared_ptr<Queue> queue;
    std::thread thread;
};
