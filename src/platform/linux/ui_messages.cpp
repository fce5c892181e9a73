#include "platform/frame_wake.h"
#include "platform/linux/frame_wake.h"
#include "platform/linux/ui_queue.h"

#include <deque>
#include <mutex>

namespace {
std::mutex queueMutex;
std::deque<std::function<void()>> queue;
}  // namespace

void PostUiMessage(std::function<void()> message) {
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        queue.push_back(std::move(message));
    }
    // Ends the loop's wait through the installed wake, which is removed
    // before GLFW is terminated, so a late message never calls into GLFW.
    WakeFrameLoop();
}

void DispatchPlatformMessages() {
    // Changes from now on wake the loop again.
    FrameWakeTaken();
    std::deque<std::function<void()>> pending;
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        pending.swap(queue);
    }
    for (auto& message : pending) message();
}
