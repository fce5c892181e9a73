// The single-instance claim on Linux.
//
// Provides: ClaimSingleInstance as an flock on
// $XDG_RUNTIME_DIR/oviquel-<hash of the key>.lock (the kernel drops it with
// the process, so a copy killed with SIGKILL leaves nothing that blocks), and
// beside it a socket of the same name (.socket) on which the holder listens;
// a later start connects, sends "show" and waits until the holder has queued
// it for the user-interface thread (PostUiMessage) and closed the connection.
// ListenForShowRequests: the window argument is not needed here.
// Cannot: work without $XDG_RUNTIME_DIR (then every start runs, and one line
// says so); see across users or machines.
#include "platform/single_instance.h"

#include "platform/frame_wake.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/linux/ui_queue.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto answerTime = std::chrono::seconds(2);

// What the holder's listening thread shares with the user-interface thread.
struct Requests {
    std::mutex mutex;
    std::function<void()> onShow;
    bool pending = false;  // a request came before anyone listened
};
// Lives as long as the process, like the thread that uses it.
Requests* requests = nullptr;

std::string Hex(uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// FNV-1a: a stable name for any key, short enough for a socket path.
uint64_t Hash(const std::string& key) {
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : key) hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

bool SocketAddress(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path)) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

void RunOnUiThread() {
    PostUiMessage([] {
        std::function<void()> onShow;
        {
            std::lock_guard<std::mutex> lock(requests->mutex);
            onShow = requests->onShow;
        }
        if (onShow) onShow();
    });
}

void Serve(int listening) {
    for (;;) {
        const int connection = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;
        }
        char request[16] = {};
        pollfd ready = {connection, POLLIN, 0};
        if (poll(&ready, 1, 2000) == 1 && read(connection, request, sizeof(request) - 1) > 0 &&
            std::strncmp(request, "show", 4) == 0) {
            std::lock_guard<std::mutex> lock(requests->mutex);
            if (requests->onShow) {
                RunOnUiThread();
            } else {
                requests->pending = true;
            }
        }
        close(connection);  // the answer: the request is queued
    }
}

// Listens on path; false when that cannot be done.
bool StartListening(const std::string& path) {
    sockaddr_un address;
    if (!SocketAddress(path, address)) return false;
    const int listening = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listening < 0) return false;
    unlink(path.c_str());  // left by a copy that ended without cleaning up; we hold the lock
    if (bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(listening, 4) != 0) {
        close(listening);
        return false;
    }
    requests = new Requests;
    std::thread(Serve, listening).detach();
    return true;
}

// Sends "show" and waits for the holder to close the connection.
bool AskToShow(const std::string& path, Clock::time_point deadline) {
    sockaddr_un address;
    if (!SocketAddress(path, address)) return false;
    const int connection = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connection < 0) return false;
    bool answered = false;
    if (connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        write(connection, "show\n", 5) == 5) {
        char ignored[16];
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            pollfd ready = {connection, POLLIN, 0};
            if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) break;
            const ssize_t n = read(connection, ignored, sizeof(ignored));
            if (n == 0 || (n < 0 && errno != EINTR)) {
                answered = n == 0;
                break;
            }
        }
    }
    close(connection);
    return answered;
}

}  // namespace

bool ClaimSingleInstance(const std::string& key) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || runtime[0] != '/') {
        std::printf("No XDG_RUNTIME_DIR: another running copy is not looked for.\n");
        std::fflush(stdout);
        return true;
    }
    const std::string base = std::string(runtime) + "/oviquel-" + Hex(Hash(key));
    // Kept open for the life of the process: the lock is the claim.
    const int lock = open((base + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0) {
        std::printf("Failed to open %s.lock: %s; another running copy is not looked for.\n",
                    base.c_str(), std::strerror(errno));
        std::fflush(stdout);
        return true;
    }
    const auto deadline = Clock::now() + answerTime;
    for (;;) {
        if (flock(lock, LOCK_EX | LOCK_NB) == 0) {
            if (!StartListening(base + ".socket")) {
                std::printf("Failed to listen on %s.socket: a later start cannot reach this one.\n",
                            base.c_str());
                std::fflush(stdout);
            }
            return true;
        }
        // The holder may be starting and not listen yet: ask until it answers.
        if (AskToShow(base + ".socket", deadline)) break;
        if (Clock::now() >= deadline) {
            std::printf("Oviquel runs already but did not answer; this start ends.\n");
            std::fflush(stdout);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    close(lock);
    return false;
}

void ListenForShowRequests(GLFWwindow*, std::function<void()> onShow) {
    if (requests == nullptr) return;
    std::lock_guard<std::mutex> lock(requests->mutex);
    requests->onShow = std::move(onShow);
    if (requests->onShow && requests->pending) {
        requests->pending = false;
        RunOnUiThread();
    }
}
