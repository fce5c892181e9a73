// The system's audio endpoints: listing them per flow with their defaults,
// switching the default, each endpoint's volume, mute and peak, and notices
// of changes.
//
// Windows: Core Audio (the MMDevice enumerator, IAudioEndpointVolume,
// IAudioMeterInformation, an IMMNotificationClient) in COM's multithreaded
// apartment, and the system's undocumented policy-configuration object for
// the default. Ids are the system's UTF-16 ids in UTF-8.
// Linux: the user's sound server (PulseAudio, or PipeWire's pulse server)
// through libpulse: sinks are playback endpoints, non-monitor sources
// recording endpoints, and a card whose profile is off stands as a disabled
// endpoint per side. Ids are built from the server's names and stay the same
// across runs. The service reconnects by itself when the server goes and
// comes back, and with no server at start it prints one line and waits.
//
// Threads: every operation is made on the user-interface thread (the one that
// started the service). On Linux none waits for the sound server, which a
// scheduler or a debugger may stop for any length of time: reads come from
// what the service keeps, writes are sent, and a default switch's answer
// comes later as a notice. On Windows the calls are synchronous: Core Audio
// answers in-process from the system's audio service, which Windows itself
// keeps running, and the policy-configuration object's switch returns once
// made; the desktop's own mixer waits the same way. Notices come on
// threads of the service's own, never the caller's, in the order the system
// made the changes; a listener may take a lock that the user-interface
// thread holds while it calls the service. On Linux the frame loop is woken
// (platform/frame_wake.h) after each notice and on every change of a peak,
// volume or mute, so it may wait long; on Windows nothing wakes it and the
// loop samples the readings at the meters' rate.
//
// Failures come back as codes (negative: the system's own, e.g. an HRESULT)
// or as data (which step of reading an endpoint failed); nothing is printed
// here except Linux's wait for a sound server.
//
// Cannot: on Linux, a default per role (one default per direction serves
// all three roles) and volume above 1.0 as a write (reads may be above 1.0,
// a boost set elsewhere); on Windows, volume or mute notices (the loop
// samples them) and whether an endpoint is reached over Bluetooth.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A result code: 0 or positive succeeded, negative is the system's failure code.
using AudioResult = int32_t;
inline constexpr bool AudioFailed(AudioResult result) {
    return result < 0;
}

// Playback goes with the render endpoints, recording with the capture ones.
// A notice may carry another value where the system does.
enum class Flow : int32_t { playback = 0, recording = 1 };
// A notice may carry a role beyond these where the system does.
enum class Role : int32_t { console = 0, multimedia = 1, communications = 2 };
inline constexpr int roleCount = 3;

// An endpoint's state bits, with the system's values, so that a state read
// back compares the same.
struct EndpointState {
    static constexpr uint32_t active = 0x1;
    static constexpr uint32_t disabled = 0x2;
    static constexpr uint32_t notPresent = 0x4;
    static constexpr uint32_t unplugged = 0x8;
};

// What kind of device an endpoint is. Windows: the endpoint's form factor
// (a failed read is unknown). Linux: the server's device.form_factor, else
// its device.icon_name, else an HDMI profile; a recording endpoint that is
// only "built in" is a microphone.
enum class FormFactor {
    unknown,
    speakers,
    headphones,
    headset,
    handset,
    microphone,
    lineLevel,
    digital,
    hdmi,
    network,
};

// One endpoint's per-frame readings and its writes. A reading that fails
// gives its code and leaves the value as it was.
class EndpointHandle {
  public:
    virtual ~EndpointHandle() = default;
    // Whether the endpoint has a volume control (volume and mute) and a peak
    // meter at all; without one, its calls fail and the caller may skip them.
    virtual bool HasVolume() const = 0;
    virtual bool HasMeter() const = 0;
    virtual AudioResult ReadPeak(float& peak) = 0;
    // 0.0 to 1.0; may read above 1.0 where the system allows boosting (Linux).
    virtual AudioResult ReadVolume(float& level) = 0;
    virtual AudioResult WriteVolume(float level) = 0;
    virtual AudioResult ReadMute(bool& muted) = 0;
    virtual AudioResult WriteMute(bool muted) = 0;
};

// The steps of reading one endpoint of a listing, in the order they run.
enum class EndpointStep { get, id, properties, name, state, volume, meter };
struct EndpointFailure {
    EndpointStep step;
    AudioResult code;
};

struct EndpointListing {
    uint32_t index = 0;  // its position in the system's collection
    // Null when the endpoint itself could not be had (a get failure).
    std::unique_ptr<EndpointHandle> handle;
    std::string id;                   // empty when it could not be read
    std::optional<std::string> name;  // none when no text name could be read
    uint32_t state = 0;               // 0 when it could not be read
    FormFactor formFactor = FormFactor::unknown;
    bool bluetooth = false;                 // reached over Bluetooth (Linux only)
    std::vector<EndpointFailure> failures;  // in step order
};

// The active and disabled endpoints of one flow, in the system's order.
struct EndpointList {
    AudioResult enumerate = 0;  // on failure nothing else is filled
    AudioResult count = 0;      // on failure nothing else is filled
    // The id of the flow's default endpoint per role, none where there is no
    // default or its id cannot be had.
    std::optional<std::string> defaults[roleCount];
    std::vector<EndpointListing> endpoints;
};

// Ids are compared whole and case-sensitively. See the top for the threads.
class AudioEndpointListener {
  public:
    virtual ~AudioEndpointListener() = default;
    virtual void OnEndpointAdded(const std::string& id) = 0;
    virtual void OnEndpointRemoved(const std::string& id) = 0;
    virtual void OnStateChanged(const std::string& id, uint32_t state) = 0;
    // No id: no endpoint holds the role any more.
    virtual void OnDefaultChanged(Flow flow, Role role, const std::optional<std::string>& id) = 0;
    virtual void OnNameChanged(const std::string& id) = 0;
    // Linux only (see the top); the frame loop is woken as well.
    virtual void OnVolumeChanged(const std::string& id) = 0;
    // Linux only: the answer to a default switch that was sent
    // (DefaultSwitchResult.pending), after the default change notices it
    // brought; result as DefaultSwitchResult.set would have held it.
    virtual void OnDefaultSwitched(uint64_t /*ticket*/, AudioResult /*result*/) {}
    // Linux only: a switch sent has not been answered within
    // defaultSwitchAnswerSeconds; its answer may still come.
    virtual void OnDefaultSwitchUnanswered(uint64_t /*ticket*/) {}
};

inline constexpr int defaultSwitchAnswerSeconds = 5;

// What a default switch did: making the system's switch (on Windows the
// policy-configuration object; on failure nothing was switched), then the
// switch itself. Pending (Linux): the switch was sent and set says only
// that; its answer comes as OnDefaultSwitched with this ticket.
struct DefaultSwitchResult {
    AudioResult create = 0;
    AudioResult set = 0;
    bool pending = false;
    uint64_t ticket = 0;
};

class AudioEndpoints {
  public:
    virtual ~AudioEndpoints() = default;

    virtual EndpointList List(Flow flow) = 0;
    virtual DefaultSwitchResult SetDefault(const std::string& id, Role role) = 0;
    // Notices go to the listener from here on; the service holds it.
    virtual AudioResult Listen(std::shared_ptr<AudioEndpointListener> listener) = 0;
    // Stops the notices and drops the listener; the program never stops
    // listening, tests do.
    virtual void StopListening() = 0;
};

struct AudioEndpointsStart {
    AudioResult join = 0;    // this thread joined the system's audio service (COM)
    AudioResult create = 0;  // the service could be had; on failure endpoints is null
    std::unique_ptr<AudioEndpoints> endpoints;
};

// Joins the system's audio service on the calling thread and creates the
// service. On Linux this connects to the sound server, or waits for one in
// the background; it fails only when a server refuses us.
AudioEndpointsStart StartAudioEndpoints();
