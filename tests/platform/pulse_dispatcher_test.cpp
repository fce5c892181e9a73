// The thread that delivers endpoint notifications: order, the references it
// holds, and the last reference to the layer dropped from inside a handler.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/linux/pulse/notification_dispatcher.h"

namespace {

using namespace std::chrono_literals;

// Counts what it is told; may run a hook from inside a handler.
class CountingClient : public IMMNotificationClient {
  public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
    HRESULT STDMETHODCALLTYPE OnDeviceStateChanged(LPCWSTR id, DWORD) override { return Seen(id); }
    HRESULT STDMETHODCALLTYPE OnDeviceAdded(LPCWSTR id) override { return Seen(id); }
    HRESULT STDMETHODCALLTYPE OnDeviceRemoved(LPCWSTR id) override { return Seen(id); }
    HRESULT STDMETHODCALLTYPE OnDefaultDeviceChanged(EDataFlow, ERole, LPCWSTR id) override {
        return Seen(id != nullptr ? id : L"(none)");
    }
    HRESULT STDMETHODCALLTYPE OnPropertyValueChanged(LPCWSTR id, const PROPERTYKEY) override {
        return Seen(id);
    }

    bool WaitForCount(size_t count) {
        std::unique_lock<std::mutex> lock(mutex);
        return arrived.wait_for(lock, 5s, [&] { return seen.size() >= count; });
    }
    std::vector<std::wstring> Seen() {
        std::lock_guard<std::mutex> lock(mutex);
        return seen;
    }

    std::atomic<int> references{1};
    std::function<void()> onFirst;  // runs inside the first handler

  private:
    HRESULT Seen(LPCWSTR id) {
        bool first;
        {
            std::lock_guard<std::mutex> lock(mutex);
            first = seen.empty();
            seen.push_back(id);
        }
        if (first && onFirst) onFirst();
        arrived.notify_all();
        return S_OK;
    }

    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::wstring> seen;
};

std::vector<EndpointEvent> Events(std::initializer_list<const wchar_t*> ids) {
    std::vector<EndpointEvent> events;
    for (const wchar_t* id : ids) events.push_back({EndpointEvent::Kind::added, id});
    return events;
}

TEST(PulseDispatcherTest, DeliversInOrderToEveryClientFromAThreadOfItsOwn) {
    CountingClient first, second;
    std::thread::id deliveredOn;
    first.onFirst = [&] { deliveredOn = std::this_thread::get_id(); };
    {
        NotificationDispatcher dispatcher;
        ASSERT_EQ(dispatcher.Register(&first), S_OK);
        ASSERT_EQ(dispatcher.Register(&second), S_OK);
        EXPECT_EQ(first.references, 2);
        // Posted from two threads in turn, as the main loop posts batch after batch.
        std::thread([&] { dispatcher.Post(Events({L"a", L"b"})); }).join();
        dispatcher.Post(Events({L"c"}));
        ASSERT_TRUE(first.WaitForCount(3));
        ASSERT_TRUE(second.WaitForCount(3));
    }
    const std::vector<std::wstring> order{L"a", L"b", L"c"};
    EXPECT_EQ(first.Seen(), order);
    EXPECT_EQ(second.Seen(), order);
    EXPECT_NE(deliveredOn, std::this_thread::get_id());
    // The dispatcher's end lets go of every client.
    EXPECT_EQ(first.references, 1);
    EXPECT_EQ(second.references, 1);
}

TEST(PulseDispatcherTest, HoldsAClientThroughADeliveryThatOutlastsItsUnregistration) {
    CountingClient client;
    NotificationDispatcher dispatcher;
    ASSERT_EQ(dispatcher.Register(&client), S_OK);
    std::mutex gate;
    std::unique_lock<std::mutex> closed(gate);
    std::atomic<int> referencesInside{0};
    client.onFirst = [&] {
        referencesInside = client.references.load();
        std::lock_guard<std::mutex> wait(gate);  // until the test has unregistered
    };
    dispatcher.Post(Events({L"a"}));
    // Wait until the handler is running, then unregister under it.
    for (int i = 0; i < 5000 && referencesInside == 0; ++i) std::this_thread::sleep_for(1ms);
    ASSERT_NE(referencesInside, 0);
    EXPECT_EQ(dispatcher.Unregister(&client), S_OK);
    EXPECT_EQ(client.references, 2);  // still held by the running delivery
    closed.unlock();
    for (int i = 0; i < 5000 && client.references != 1; ++i) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(client.references, 1);
    EXPECT_EQ(referencesInside, 3);
    // Unregistered: nothing more arrives.
    dispatcher.Post(Events({L"b"}));
    EXPECT_EQ(client.Seen(), std::vector<std::wstring>{L"a"});
    EXPECT_EQ(dispatcher.Unregister(&client), E_NOTFOUND);
}

TEST(PulseDispatcherTest, MayBeDestroyedFromInsideAHandler) {
    CountingClient client;
    auto dispatcher = std::make_unique<NotificationDispatcher>();
    std::atomic<bool> destroyed{false};
    // As when a handler drops the last reference to the layer.
    client.onFirst = [&] {
        dispatcher.reset();
        destroyed = true;
    };
    ASSERT_EQ(dispatcher->Register(&client), S_OK);
    dispatcher->Post(Events({L"a", L"b", L"c"}));
    for (int i = 0; i < 5000 && !(destroyed && client.references == 1); ++i) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(client.references, 1);
    EXPECT_EQ(client.Seen(), std::vector<std::wstring>{L"a"});  // the rest is dropped
}

}  // namespace
