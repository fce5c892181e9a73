// The applications' icons for their rows, each loaded once per icon and size
// on a worker thread of the cache's own, so that a frame never waits for a
// file. A frame asks for what it draws; what is not ready yet (or was not
// found) it draws as the generic application icon, and the frame loop is
// woken once an icon is ready.
//
// Threads: Find, Arrived and Ready on the user-interface thread; the loader
// and the wake run on the worker.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/application_icons.h"

class IconCache {
  public:
    using Loader = std::function<IconPixels(const IconRequest&)>;
    // The system's icons, waking the window's frame loop.
    IconCache();
    IconCache(Loader loader, std::function<void()> wake);
    ~IconCache();
    IconCache(const IconCache&) = delete;
    IconCache& operator=(const IconCache&) = delete;

    // The key of the request's icon when it is loaded and has pixels; null
    // while it loads (the first call starts that) or when there is none.
    const std::string* Find(const IconRequest& request);
    // Whether an icon has become ready since the last call.
    bool Arrived();
    struct ReadyIcon {
        const std::string* key;
        const IconPixels* pixels;
    };
    // The icons of that size that have pixels; they stay while the cache lives.
    std::vector<ReadyIcon> Ready(int pixelSize);
    // Ends the worker (after the icon it loads); no load starts after it and
    // the wake is not called again. The destructor does it too.
    void Stop();

  private:
    struct Entry {
        IconRequest request;
        bool ready = false;
        IconPixels pixels;  // written once, before ready
    };
    void Work();

    Loader loader;
    std::function<void()> wake;
    std::mutex mutex;
    std::condition_variable wanted;
    std::map<std::string, Entry> entries;  // by key: nodes stay where they are
    std::deque<std::string> queue;
    bool arrived = false;
    bool stopping = false;
    std::thread worker;  // started by the first request
};
