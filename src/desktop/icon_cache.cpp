#include "desktop/icon_cache.h"

#include <utility>

#include <GLFW/glfw3.h>

namespace {

// An icon's name says what it is, wherever the application runs; only
// without one does the process tell icons apart (Windows takes the
// executable's). The size makes another picture.
std::string KeyOf(const IconRequest& request) {
    std::string key = request.icon + '\n' + request.binary + '\n';
    if (request.icon.empty() && request.binary.empty()) key += std::to_string(request.processId);
    return key + '\n' + std::to_string(request.pixelSize);
}

}  // namespace

IconCache::IconCache() : IconCache(LoadApplicationIcon, glfwPostEmptyEvent) {}

IconCache::IconCache(Loader loader, std::function<void()> wake)
    : loader(std::move(loader)), wake(std::move(wake)) {}

IconCache::~IconCache() {
    Stop();
}

void IconCache::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    wanted.notify_all();
    if (worker.joinable()) worker.join();
}

const std::string* IconCache::Find(const IconRequest& request) {
    if (request.pixelSize <= 0) return nullptr;
    const std::string key = KeyOf(request);
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = entries.find(key);
    if (found != entries.end()) {
        const Entry& entry = found->second;
        return entry.ready && entry.pixels.width > 0 ? &found->first : nullptr;
    }
    if (stopping) return nullptr;
    entries.emplace(key, Entry{request, false, {}});
    queue.push_back(key);
    if (!worker.joinable()) worker = std::thread(&IconCache::Work, this);
    wanted.notify_one();
    return nullptr;
}

bool IconCache::Arrived() {
    std::lock_guard<std::mutex> lock(mutex);
    return std::exchange(arrived, false);
}

std::vector<IconCache::ReadyIcon> IconCache::Ready(int pixelSize) {
    std::vector<ReadyIcon> ready;
    std::lock_guard<std::mutex> lock(mutex);
    for (const auto& [key, entry] : entries) {
        if (entry.ready && entry.pixels.width > 0 && entry.request.pixelSize == pixelSize) {
            ready.push_back({&key, &entry.pixels});
        }
    }
    return ready;
}

void IconCache::Work() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        wanted.wait(lock, [this] { return stopping || !queue.empty(); });
        if (stopping) return;
        const std::string key = std::move(queue.front());
        queue.pop_front();
        const IconRequest request = entries.at(key).request;
        lock.unlock();
        IconPixels pixels = loader(request);
        lock.lock();
        Entry& entry = entries.at(key);
        entry.pixels = std::move(pixels);
        entry.ready = true;
        arrived = true;
        // Under the lock, so that Stop returns only once no wake runs.
        if (wake) wake();
    }
}
