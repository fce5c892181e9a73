// Holds the sound server main loop's lock for a scope: libpulse may be called
// from another thread only under it.
#pragma once

#include <pulse/thread-mainloop.h>

class LoopLock {
  public:
    explicit LoopLock(pa_threaded_mainloop* mainloop) : loop(mainloop) {
        pa_threaded_mainloop_lock(loop);
    }
    ~LoopLock() { pa_threaded_mainloop_unlock(loop); }
    LoopLock(const LoopLock&) = delete;
    LoopLock& operator=(const LoopLock&) = delete;

  private:
    pa_threaded_mainloop* loop;
};
