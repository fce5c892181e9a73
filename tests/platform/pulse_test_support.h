// What the sound server tests share: running pactl and friends, a recording
// notification client, waiting with a deadline, a private server to kill.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <sys/types.h>

#include "platform/system.h"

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

// Owns one COM reference.
template <class T>
class Ref {
  public:
    Ref() = default;
    explicit Ref(T* object) : p(object) {}
    ~Ref() { Reset(); }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    Ref(Ref&& other) noexcept : p(other.p) { other.p = nullptr; }
    T* operator->() const { return p; }
    T* get() const { return p; }
    explicit operator bool() const { return p != nullptr; }
    T** out() {
        Reset();
        return &p;
    }
    void** outVoid() { return reinterpret_cast<void**>(out()); }
    void Reset() {
        if (p != nullptr) p->Release();
        p = nullptr;
    }

  private:
    T* p = nullptr;
};

struct Notification {
    enum class Kind { added, removed, stateChanged, defaultChanged, propertyChanged };
    Kind kind;
    std::wstring id;  // empty for a default change to none
    DWORD state = 0;
    EDataFlow flow = eRender;
    ERole role = eConsole;
};

// Records every notification, and which thread delivered it.
class RecordingClient : public IMMNotificationClient {
  public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE OnDeviceStateChanged(LPCWSTR id, DWORD state) override;
    HRESULT STDMETHODCALLTYPE OnDeviceAdded(LPCWSTR id) override;
    HRESULT STDMETHODCALLTYPE OnDeviceRemoved(LPCWSTR id) override;
    HRESULT STDMETHODCALLTYPE OnDefaultDeviceChanged(EDataFlow flow, ERole role,
                                                     LPCWSTR id) override;
    HRESULT STDMETHODCALLTYPE OnPropertyValueChanged(LPCWSTR id, const PROPERTYKEY key) override;

    // Waits until some recorded notification matches.
    bool WaitFor(const std::function<bool(const Notification&)>& match,
                 std::chrono::milliseconds timeout = 5s);
    bool WaitFor(Notification::Kind kind, const std::wstring& id,
                 std::chrono::milliseconds timeout = 5s);
    std::vector<Notification> Received();
    void Clear();
    int References();

  private:
    void Record(Notification notification);

    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<Notification> received;
    int references = 1;
};

// Registers a client for a scope. Leaving it unregisters the client and
// waits until the layer has let go of it, as a delivery may still be running:
// the client lives on the test's stack and ignores its count.
class Registration {
  public:
    Registration(IMMDeviceEnumerator* enumerator, RecordingClient* client);
    ~Registration();
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;
    HRESULT result;

  private:
    IMMDeviceEnumerator* enumerator;
    RecordingClient* client;
};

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
    std::string Pactl(const std::string& arguments) const;
    std::string PactlCommand() const;  // pactl, aimed at this server

  private:
    std::string directory;
    std::string socket;
    int sinkCount;
    pid_t pid = -1;
};

// Text of a COM task-memory string, freed.
std::wstring TakeString(LPWSTR text);
