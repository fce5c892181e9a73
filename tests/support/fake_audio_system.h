// A scripted audio endpoint service, for the faults no real sound server
// produces (a failed listing, an endpoint whose every read fails, a default
// switch the system refuses) and for the model's unit tests.
//
// Provides: an AudioEndpoints over endpoints that a test lists, with a
// handle per listed endpoint; a failure code for every step the service
// reports; a log of the calls whose arguments tests check; notices sent to
// the listener on whichever thread calls Notify*.
//
// Thread safety: every method may be called from any thread. The system's
// own lock is never held while it calls the listener, so a listener that
// takes its own lock cannot deadlock against a thread that holds that lock
// and calls into the service.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio_endpoints.h"

// Failure codes with the values Windows gives them, so that failure lines
// read as they do there.
inline constexpr AudioResult failCode = static_cast<int32_t>(0x80004005);
inline constexpr AudioResult outOfMemory = static_cast<int32_t>(0x8007000E);
inline constexpr AudioResult accessDenied = static_cast<int32_t>(0x80070005);
inline constexpr AudioResult notFound = static_cast<int32_t>(0x80070490);
inline constexpr AudioResult classNotRegistered = static_cast<int32_t>(0x80040154);

// Failure codes for one endpoint's steps and calls; 0 means it works.
struct EndpointFaults {
    AudioResult item = 0;               // EndpointStep::get: the endpoint is left out
    AudioResult getId = 0;              // EndpointStep::id: the id reads empty
    AudioResult openPropertyStore = 0;  // EndpointStep::properties: no name either
    AudioResult readName = 0;           // EndpointStep::name
    AudioResult readState = 0;          // EndpointStep::state: the state reads 0
    AudioResult activateVolume = 0;     // EndpointStep::volume: no volume control
    AudioResult activateMeter = 0;      // EndpointStep::meter: no meter
    AudioResult readVolume = 0;
    AudioResult writeVolume = 0;
    AudioResult readMute = 0;
    AudioResult writeMute = 0;
    AudioResult readPeak = 0;
};

struct FakeEndpoint {
    std::string id;
    // No value: the name is absent.
    std::optional<std::string> name;
    // False: the name is there but not as text, so it lists as none.
    bool nameIsText = true;
    uint32_t state = EndpointState::active;
    float volume = 1.0f;  // above 1.0: boosted, as only the Linux sound server reports
    bool muted = false;
    float peak = 0.0f;
    EndpointFaults faults;
};

struct VolumeWrite {
    std::string id;
    float level;
};

struct MuteWrite {
    std::string id;
    bool muted;
};

struct DefaultSwitch {
    std::string id;
    Role role;
};

class FakeAudioSystem {
  public:
    FakeAudioSystem();
    ~FakeAudioSystem();
    FakeAudioSystem(const FakeAudioSystem&) = delete;
    FakeAudioSystem& operator=(const FakeAudioSystem&) = delete;

    // A service over this system; any number, each with its own listener.
    std::unique_ptr<AudioEndpoints> NewService();

    // The endpoints, in collection order per flow.
    void AddEndpoint(Flow flow, FakeEndpoint endpoint);
    void RemoveEndpoint(const std::string& id);
    void SetState(const std::string& id, uint32_t state);
    void SetVolume(const std::string& id, float volume);
    void SetPeak(const std::string& id, float peak);
    void SetMute(const std::string& id, bool muted);
    float Volume(const std::string& id) const;
    bool Muted(const std::string& id) const;
    void SetFaults(const std::string& id, const EndpointFaults& faults);
    // An empty id: the flow has no default for that role.
    void SetDefault(Flow flow, Role role, const std::string& id);

    // Failures that belong to no single endpoint.
    void FailEnumeration(Flow flow, AudioResult result);
    void FailCount(Flow flow, AudioResult result);
    // The role's default then lists as none.
    void FailDefaultLookup(Flow flow, Role role, AudioResult result);
    // The switch's making (nothing is switched) and the switch itself (it is
    // recorded either way, and takes effect only on success).
    void FailSwitchCreation(AudioResult result);
    void FailSwitch(AudioResult result);

    // What the model asked for, in order.
    std::vector<Flow> Enumerations() const;
    std::vector<VolumeWrite> VolumeWrites() const;
    std::vector<MuteWrite> MuteWrites() const;
    std::vector<DefaultSwitch> DefaultSwitches() const;
    // Handles freed: "endpoint <id>" each.
    std::vector<std::string> FinalReleases() const;
    void ClearLog();
    // Services and handles handed out and not yet freed.
    int LiveObjects() const;

    // Calls the listeners of every service on the calling thread; nothing
    // when none listens.
    void NotifyStateChanged(const std::string& id, uint32_t state);
    void NotifyAdded(const std::string& id);
    void NotifyRemoved(const std::string& id);
    // No id: no endpoint holds the role any more.
    void NotifyDefaultChanged(Flow flow, Role role, std::optional<std::string> id);
    void NotifyNameChanged(const std::string& id);

    struct State;  // shared with the objects handed out, which may outlive us

  private:
    std::shared_ptr<State> state;
};
