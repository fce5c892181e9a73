// What the sound server tests share: running pactl and friends, a recording
// listener, waiting with a deadline, a private server to kill.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <sys/types.h>

#include <memory>
#include <optional>

#include "platform/audio_endpoints.h"

using namespace std::chrono_literals;

// Runs a shell command; its standard output without the trailing newline.
std::string Shell(const std::string& command);

// The names of the sources that recording streams are reading from, e.g.
// "ovq_sink_2.monitor", one per stream; pactl is the given command.
std::vector<std::string> RecordedSources(const std::string& pactl = "pactl");

// Polls check until it holds or the timeout passes; true if it held.
bool Eventually(const std::function<bool()>& check, std::chrono::milliseconds timeout = 5s);

// Puts the server's defaults back and waits until they hold: PipeWire's
// pulse server applies them a moment after it answers.
void RestoreDefaults(const std::string& sink, const std::string& source);

struct Notification {
    enum class Kind {
        added,
        removed,
        stateChanged,
        defaultChanged,
        nameChanged,
        volumeChanged,
        switched,
        switchUnanswered,
    };
    Kind kind;
    std::string id;  // empty for a default change to none
    uint32_t state = 0;
    Flow flow = Flow::playback;
    Role role = Role::console;
    uint64_t ticket = 0;  // of a default switch
    AudioResult result = 0;
};

// Records every notice.
class RecordingListener : public AudioEndpointListener {
  public:
    void OnEndpointAdded(const std::string& id) override;
    void OnEndpointRemoved(const std::string& id) override;
    void OnStateChanged(const std::string& id, uint32_t state) override;
    void OnDefaultChanged(Flow flow, Role role, const std::optional<std::string>& id) override;
    void OnNameChanged(const std::string& id) override;
    void OnVolumeChanged(const std::string& id) override;
    void OnDefaultSwitched(uint64_t ticket, AudioResult result) override;
    void OnDefaultSwitchUnanswered(uint64_t ticket) override;

    // Waits until the answer to the switch with ticket came; its result, or
    // none when it did not come in time.
    std::optional<AudioResult> WaitForAnswer(uint64_t ticket,
                                             std::chrono::milliseconds timeout = 5s);
    // Waits until some recorded notice matches.
    bool WaitFor(const std::function<bool(const Notification&)>& match,
                 std::chrono::milliseconds timeout = 5s);
    bool WaitFor(Notification::Kind kind, const std::string& id,
                 std::chrono::milliseconds timeout = 5s);
    std::vector<Notification> Received();
    void Clear();

  protected:
    void Record(Notification notification);

  private:
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<Notification> received;
};

// Listens for a scope; leaving it stops the notices.
class Registration {
  public:
    Registration(AudioEndpoints& service, std::shared_ptr<AudioEndpointListener> listener);
    ~Registration();
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;
    AudioResult result;

  private:
    AudioEndpoints& service;
};

// The service as the program starts it; null when it failed.
std::unique_ptr<AudioEndpoints> StartService();

// A PulseAudio server of the test's own, on its own socket, that the test can
// kill and start again. PULSE_SERVER points at it while it exists.
class PrivatePulseServer {
  public:
    PrivatePulseServer(int sinks, int sources);
    ~PrivatePulseServer();
    PrivatePulseServer(const PrivatePulseServer&) = delete;
    PrivatePulseServer& operator=(const PrivatePulseServer&) = delete;

    bool Start();  // true once it lists all its sinks
    void Kill();   // SIGKILL, as a crash
    // SIGSTOP and SIGCONT, as the scheduler or a debugger stops it: it takes
    // what is sent and answers nothing until it runs again.
    void Stop();
    void Continue();
    std::string Log() const;  // what the server printed
    int Connections() const;  // clients that have connected so far
    std::string Pactl(const std::string& arguments) const;
    std::string PactlCommand() const;  // pactl, aimed at this server

  private:
    std::string directory;
    std::string socket;
    int sinkCount;
    pid_t pid = -1;
};
