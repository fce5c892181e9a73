// The thread that delivers endpoint notices: order, the share of the
// listener it holds, and the last share of the service dropped from inside a
// notice.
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

// Counts what it is told; may run a hook from inside a notice.
class CountingListener : public AudioEndpointListener {
  public:
    void OnStateChanged(const std::string& id, uint32_t) override { Seen(id); }
    void OnEndpointAdded(const std::string& id) override { Seen(id); }
    void OnEndpointRemoved(const std::string& id) override { Seen(id); }
    void OnDefaultChanged(Flow, Role, const std::optional<std::string>& id) override {
        Seen(id.value_or("(none)"));
    }
    void OnNameChanged(const std::string& id) override { Seen(id); }
    void OnVolumeChanged(const std::string& id) override { Seen(id); }

    bool WaitForCount(size_t count) {
        std::unique_lock<std::mutex> lock(mutex);
        return arrived.wait_for(lock, 5s, [&] { return seen.size() >= count; });
    }
    std::vector<std::string> Seen() {
        std::lock_guard<std::mutex> lock(mutex);
        return seen;
    }

    std::function<void()> onFirst;  // runs inside the first notice

  private:
    void Seen(const std::string& id) {
        bool first;
        {
            std::lock_guard<std::mutex> lock(mutex);
            first = seen.empty();
            seen.push_back(id);
        }
        if (first && onFirst) onFirst();
        arrived.notify_all();
    }

    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::string> seen;
};

std::vector<EndpointEvent> Events(std::initializer_list<const char*> ids) {
    std::vector<EndpointEvent> events;
    for (const char* id : ids) events.push_back({EndpointEvent::Kind::added, id});
    return events;
}

TEST(PulseDispatcherTest, DeliversInOrderFromAThreadOfItsOwn) {
    auto listener = std::make_shared<CountingListener>();
    std::thread::id deliveredOn;
    listener->onFirst = [&] { deliveredOn = std::this_thread::get_id(); };
    {
        NotificationDispatcher dispatcher;
        dispatcher.Listen(listener);
        EXPECT_EQ(listener.use_count(), 2);
        // Posted from two threads in turn, as the main loop posts batch after batch.
        std::thread([&] { dispatcher.Post(Events({"a", "b"})); }).join();
        dispatcher.Post(Events({"c"}));
        ASSERT_TRUE(listener->WaitForCount(3));
    }
    EXPECT_EQ(listener->Seen(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_NE(deliveredOn, std::this_thread::get_id());
    // The dispatcher's end lets go of the listener.
    EXPECT_EQ(listener.use_count(), 1);
}

TEST(PulseDispatcherTest, HoldsTheListenerThroughANoticeThatOutlastsItsStop) {
    auto listener = std::make_shared<CountingListener>();
    NotificationDispatcher dispatcher;
    dispatcher.Listen(listener);
    std::mutex gate;
    std::unique_lock<std::mutex> closed(gate);
    std::atomic<long> sharesInside{0};
    listener->onFirst = [&] {
        sharesInside = listener.use_count();
        std::lock_guard<std::mutex> wait(gate);  // until the test has stopped it
    };
    dispatcher.Post(Events({"a"}));
    // Wait until the notice is running, then stop under it.
    for (int i = 0; i < 5000 && sharesInside == 0; ++i) std::this_thread::sleep_for(1ms);
    ASSERT_NE(sharesInside, 0);
    dispatcher.Stop();
    EXPECT_EQ(listener.use_count(), 2);  // still held by the running notice
    closed.unlock();
    for (int i = 0; i < 5000 && listener.use_count() != 1; ++i) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(listener.use_count(), 1);
    EXPECT_EQ(sharesInside, 3);
    // Stopped: nothing more arrives.
    dispatcher.Post(Events({"b"}));
    EXPECT_EQ(listener->Seen(), std::vector<std::string>{"a"});
}

TEST(PulseDispatcherTest, MayBeDestroyedFromInsideANotice) {
    auto listener = std::make_shared<CountingListener>();
    auto dispatcher = std::make_unique<NotificationDispatcher>();
    std::atomic<bool> destroyed{false};
    // As when a notice drops the last share of the service.
    listener->onFirst = [&] {
        dispatcher.reset();
        destroyed = true;
    };
    dispatcher->Listen(listener);
    dispatcher->Post(Events({"a", "b", "c"}));
    for (int i = 0; i < 5000 && !(destroyed && listener.use_count() == 1); ++i) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(listener.use_count(), 1);
    EXPECT_EQ(listener->Seen(), std::vector<std::string>{"a"});  // the rest is dropped
}

}  // namespace
