// The icon cache's worker against a loader that the test holds back: loads
// off the calling thread, once per icon and size, a wake per icon ready, and
// a stop that waits for the load under way and starts no more.
#include "desktop/icon_cache.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Answers each request once the test lets it through: a square of the size
// asked for, none for the icon "missing".
struct HeldLoader {
    std::mutex mutex;
    std::condition_variable changed;
    int allowed = 0;
    std::vector<IconRequest> asked;
    std::atomic<int> wakes = 0;
    std::atomic<int> finished = 0;

    IconPixels Load(const IconRequest& request) {
        std::unique_lock<std::mutex> lock(mutex);
        asked.push_back(request);
        changed.notify_all();
        changed.wait(lock, [&] { return allowed > 0; });
        --allowed;
        ++finished;
        if (request.icon == "missing") return {};
        IconPixels pixels;
        pixels.width = pixels.height = request.pixelSize;
        pixels.rgba.assign(static_cast<size_t>(request.pixelSize) * request.pixelSize * 4, 200);
        return pixels;
    }
    void Allow(int count) {
        std::lock_guard<std::mutex> lock(mutex);
        allowed += count;
        changed.notify_all();
    }
    void WaitAsked(size_t count) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return asked.size() >= count; });
    }
    size_t Asked() {
        std::lock_guard<std::mutex> lock(mutex);
        return asked.size();
    }
};

// Frames, as the frame loop would run them, until the cache has the icon.
const std::string* FindWhenReady(IconCache& cache, const IconRequest& request) {
    for (;;) {
        if (const std::string* key = cache.Find(request)) return key;
        std::this_thread::yield();
    }
}

TEST(IconCache, LoadsEachIconOnceOffTheFrameAndWakesWhenReady) {
    HeldLoader loader;
    IconCache cache([&](const IconRequest& r) { return loader.Load(r); }, [&] { ++loader.wakes; });
    const IconRequest firefox{"firefox", "firefox-esr", 0, 18};
    // Asked again and again while it loads: one load.
    for (int i = 0; i < 50; ++i) EXPECT_EQ(cache.Find(firefox), nullptr);
    loader.WaitAsked(1);
    EXPECT_FALSE(cache.Arrived());
    loader.Allow(1);
    const std::string* key = FindWhenReady(cache, firefox);
    EXPECT_TRUE(cache.Arrived());
    EXPECT_FALSE(cache.Arrived());  // told once
    EXPECT_EQ(loader.wakes.load(), 1);
    EXPECT_EQ(cache.Find(firefox), key);

    // Another size is another picture; one not found is asked for once too.
    cache.Find({"firefox", "firefox-esr", 0, 27});
    cache.Find({"missing", "", 0, 18});
    loader.Allow(2);
    loader.WaitAsked(3);
    FindWhenReady(cache, {"firefox", "firefox-esr", 0, 27});
    while (loader.wakes.load() < 3) std::this_thread::yield();
    EXPECT_EQ(cache.Find({"missing", "", 0, 18}), nullptr);
    EXPECT_EQ(loader.Asked(), 3u);

    const std::vector<IconCache::ReadyIcon> ready = cache.Ready(18);
    ASSERT_EQ(ready.size(), 1u);  // not the other size, not the missing one
    EXPECT_EQ(ready[0].key, key);
    EXPECT_EQ(ready[0].pixels->width, 18);
}

TEST(IconCache, StopWaitsForTheLoadUnderWayAndStartsNoMore) {
    HeldLoader loader;
    IconCache cache([&](const IconRequest& r) { return loader.Load(r); }, [&] { ++loader.wakes; });
    cache.Find({"first", "", 0, 18});
    cache.Find({"second", "", 0, 18});
    loader.WaitAsked(1);
    std::thread stopper([&] { cache.Stop(); });
    loader.Allow(2);
    stopper.join();
    // Every load that started has ended, each ready one woke the loop once.
    const size_t asked = loader.Asked();
    EXPECT_GE(asked, 1u);
    EXPECT_EQ(loader.finished.load(), static_cast<int>(asked));
    EXPECT_EQ(loader.wakes.load(), static_cast<int>(asked));
    // Nothing starts once stopped.
    EXPECT_EQ(cache.Find({"third", "", 0, 18}), nullptr);
    EXPECT_EQ(loader.Asked(), asked);
    EXPECT_EQ(loader.wakes.load(), static_cast<int>(asked));
}

}  // namespace
