// The audio endpoint model: the playback and recording lists, the system's
// audio endpoint service and the notification listener.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/audio_device.h"
#include "audio/device_lock.h"
#include "audio/stale_mark.h"

class AudioNotificationListener;

class AudioData {
  public:
    std::vector<AudioDevice> playbackDevices;
    std::vector<AudioDevice> recordingDevices;
    // None when the service could not be had: the lists then stay empty.
    std::unique_ptr<AudioEndpoints> endpoints;
    // Registered with the service, which holds it too.
    std::shared_ptr<AudioNotificationListener> listener;

    // Serialises every access to the two lists between the user-interface
    // thread and the notification threads (see device_lock.h).
    DeviceLock lock;
    // Set by the listener when the lists no longer hold every endpoint or
    // their names; taken by RebuildIfStale.
    StaleMark stale;

    AudioData() = default;
    AudioData(const AudioData&) = delete;
    AudioData& operator=(const AudioData&) = delete;
    ~AudioData();

    // Rebuilds one list from the service; Flow::playback goes with
    // playbackDevices, Flow::recording with recordingDevices. Takes the lock.
    // With no service the list is left empty and nothing is printed.
    void RefreshDevices(std::vector<AudioDevice>& list, Flow flow);
    // Both lists, playback then recording, as start-up and "Manual Refresh" do.
    void RefreshBothLists();
    // The user-interface thread, once per pass: rebuilds both lists when the
    // stale mark is due at now (see stale_mark.h). True when it rebuilt, so
    // no reference into either list from before is valid.
    bool RebuildIfStale(StaleMark::Clock::time_point now);
    // Makes the endpoint the default for role. Takes the lock for the whole
    // call, so id may point into a record. Where the system answers at once
    // (Windows) it then rebuilds playback and recording, in that order, and
    // afterwards no reference into either list is valid: a caller walking a
    // list stops walking it. Where the switch is only sent (Linux) the flags
    // move when the system's default change notices come, so the lists show
    // what the system did, and a slider being dragged keeps its record.
    // Returns the request's number, 0 when nothing was asked of the system.
    uint64_t SetDefaultDevice(const std::string& id, Role role);

    // The user-interface thread, once per pass: the requests the system
    // confirmed since the last call, in order. Prints one line when a switch
    // has gone unanswered for a while (once until an answer comes).
    std::vector<uint64_t> TakeConfirmedSwitches();
    // The endpoint of the flow that the last switch still unanswered asks
    // for (any role), or none: where the next hotkey press goes on from.
    std::optional<std::string> RequestedDefault(Flow flow);

    // From the listener: the system's answer to a switch that was sent.
    void SwitchAnswered(uint64_t ticket, AudioResult result);
    void SwitchUnanswered(uint64_t ticket);

  private:
    struct SentSwitch {
        uint64_t request;
        uint64_t ticket;
        Flow flow;
        std::string id;
        std::string name;
    };
    // Guarded by lock.
    uint64_t lastRequest = 0;
    std::vector<SentSwitch> sentSwitches;
    std::vector<uint64_t> confirmedSwitches;
    std::vector<std::string> unansweredNames;  // to tell, in order
    bool unansweredTold = false;
};

// Application start's audio steps, in order: the service (joining the
// system's audio service, then creating ours), the listener and its
// registration, the watch for a wake from sleep, the first fill of both
// lists. Each failure prints its line and start goes on; without a service
// the lists stay empty.
void StartAudio(const std::shared_ptr<AudioData>& audio);

// A record's per-frame readings and its writes. The caller holds the
// model's lock while it uses the record. A record without the interface
// reads 0.0 (not muted) and writes nothing; a failed read gives 0.0 (not
// muted) and prints nothing. The volume may read above 1.0 where the system
// allows boosting (the Linux sound server), never on Windows.
bool HasVolume(const AudioDevice& device);
bool HasMeter(const AudioDevice& device);
float ReadPeak(const AudioDevice& device);
float ReadVolume(const AudioDevice& device);
bool ReadMute(const AudioDevice& device);
void WriteVolume(const AudioDevice& device, float level);
void WriteMute(const AudioDevice& device, bool muted);
// Whether the slider moved the level read this frame: a write is due only
// then. A NaN on either side counts as a change.
bool VolumeChanged(float readLevel, float sliderLevel);

// The level a slider shows: a boosted volume shows as a full slider.
float ShownVolume(float level);
// One step of the wheel, the arrow keys or the tray icon's scroll: the
// endpoint's level moved by step, no lower than 0 and no higher than full or
// the boost it has. A step that leaves the level where it was (up on a full
// or boosted slider) writes nothing; a step down from 150 % gives 148 %.
void StepVolume(const AudioDevice& device, float step);

// The active record that is the default playback device (console role), or
// null. The caller holds the model's lock while it uses the record.
const AudioDevice* DefaultPlaybackDevice(const AudioData& audio);
// What the tray icon's scroll does to that device, taking the lock; nothing
// when there is none.
void StepDefaultPlaybackVolume(AudioData& audio, float step);
