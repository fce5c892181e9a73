// SetFrameWake, IdleFrameWait and WakeFrameLoop on Linux. The sound server
// layer keeps every reading the window shows and calls WakeFrameLoop when one
// changes, so the loop needs no sampling. It still builds a frame now and
// then: the layer closes a meter's stream once it is not read for 0.75 s.
#include "platform/linux/frame_wake.h"

#include <atomic>
#include <mutex>

#include "platform/frame_wake.h"

namespace {

// Under the meter streams' one second, so a shown window keeps them open.
constexpr double keepMetersOpenInterval = 0.5;

std::mutex wakeMutex;
void (*installedWake)() = nullptr;  // guarded by wakeMutex
// Set by the first change after the loop took its messages; the changes that
// follow before the loop runs ride on the same wake.
std::atomic<bool> wakePending{false};

}  // namespace

void SetFrameWake(void (*wake)()) {
    std::lock_guard<std::mutex> lock(wakeMutex);
    installedWake = wake;
    wakePending.store(false);
}

double IdleFrameWait() {
    return keepMetersOpenInterval;
}

void WakeFrameLoop() {
    if (wakePending.exchange(true)) return;
    std::lock_guard<std::mutex> lock(wakeMutex);
    if (installedWake != nullptr) installedWake();
}

void FrameWakeTaken() {
    wakePending.store(false);
}
