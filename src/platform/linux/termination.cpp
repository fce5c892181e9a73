// CloseWindowOnTermination, Linux implementation.
//
// Provides: SIGTERM and SIGINT close the window as its close button does
// (glfwSetWindowShouldClose on the user-interface thread). A signal handler
// may do next to nothing, so it writes one byte into a pipe; a watcher thread
// reads it and queues the close with PostUiMessage, whose empty event wakes a
// waiting frame loop, and DispatchPlatformMessages sets the flag.
// The first signal also restores the default actions: a second one ends the
// program at once, for a shutdown that hangs.
// Does not provide: other signals; more than one window (the last one given
// is closed).
#include "platform/frame_wake.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "platform/linux/ui_queue.h"

namespace {

int signalPipe[2] = {-1, -1};
std::atomic<GLFWwindow*> windowToClose{nullptr};

void OnTerminationSignal(int) {
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(signalPipe[1], &byte, 1);
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    errno = savedErrno;
}

void WatchForTermination() {
    char byte = 0;
    while (read(signalPipe[0], &byte, 1) < 0 && errno == EINTR) {
    }
    PostUiMessage([] { glfwSetWindowShouldClose(windowToClose.load(), GLFW_TRUE); });
}

}  // namespace

void CloseWindowOnTermination(GLFWwindow* window) {
    windowToClose.store(window);
    if (signalPipe[0] >= 0) return;  // installed already
    if (pipe2(signalPipe, O_CLOEXEC) != 0) return;
    // Blocked in read until a signal comes; it ends with the process.
    std::thread(WatchForTermination).detach();

    struct sigaction action = {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}
