// CloseWindowOnTermination, Linux implementation.
//
// Provides: SIGTERM, SIGINT and SIGHUP (the session's end: a logout, a closed
// terminal) close the window as its close button does
// (glfwSetWindowShouldClose on the user-interface thread). A signal handler
// may do next to nothing, so it writes one byte into a pipe; a watcher thread
// reads it and queues the close with PostUiMessage, whose empty event wakes a
// waiting frame loop, and DispatchPlatformMessages sets the flag.
// The first signal also restores the default actions: a second one ends the
// program at once, for a shutdown that hangs.
// OnDisplayLoss: Xlib's fatal I/O error handler, which Xlib calls on the thread
// whose call found the connection broken: the user-interface thread, the only
// one that reads from the program's X connections. Xlib's own handler would
// print "X connection to :1 broken" and exit; this one first runs the given
// function.
// Does not provide: other signals; more than one window (the last one given
// is closed).
#include "platform/frame_wake.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <thread>
#include <utility>

#include <X11/Xlib.h>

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
    signal(SIGHUP, SIG_DFL);
    errno = savedErrno;
}

void WatchForTermination() {
    char byte = 0;
    while (read(signalPipe[0], &byte, 1) < 0 && errno == EINTR) {
    }
    PostUiMessage([] { glfwSetWindowShouldClose(windowToClose.load(), GLFW_TRUE); });
}

void (*displayLossWords)(void*) = nullptr;
void* displayLossUser = nullptr;

// Must not return: Xlib ends the process if it does.
int OnDisplayLost(Display* display) {
    // Once: the function may itself meet the broken connection.
    if (auto* words = std::exchange(displayLossWords, nullptr)) words(displayLossUser);
    std::printf("Lost the connection to the display %s; the program ends.\n",
                DisplayString(display));
    std::fflush(stdout);
    std::fflush(stderr);
    // Not exit(): the sound server's and the bus's threads may hold locks that
    // static destructors would wait for.
    _exit(1);
}

}  // namespace

void OnDisplayLoss(void (*lastWords)(void*), void* user) {
    displayLossWords = lastWords;
    displayLossUser = user;
    static const bool installed = (XSetIOErrorHandler(OnDisplayLost), true);
    (void)installed;
}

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
    sigaction(SIGHUP, &action, nullptr);
}
