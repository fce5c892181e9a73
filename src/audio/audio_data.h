// The audio endpoint model: the playback and recording lists, the system's
// endpoint enumerator and the notification listener.
#pragma once

#include <vector>

#include "audio/audio_device.h"
#include "audio/device_lock.h"

class AudioNotificationListener;

class AudioData {
public:
    std::vector<AudioDevice> playbackDevices;
    std::vector<AudioDevice> recordingDevices;
    IMMDeviceEnumerator* enumerator = nullptr;
    AudioNotificationListener* listener = nullptr;

    // Serialises every access to the two lists between the user-interface
    // thread and the notification threads (see device_lock.h).
    DeviceLock lock;

    AudioData() = default;
    AudioData(const AudioData&) = delete;
    AudioData& operator=(const AudioData&) = delete;
    ~AudioData();

    // Rebuilds one list from the enumerator; eRender goes with
    // playbackDevices, eCapture with recordingDevices.
    void RefreshDevices(std::vector<AudioDevice>& list, EDataFlow flow);
    // Makes the endpoint the default for role, then rebuilds both lists.
    void SetDefaultDevice(LPCWSTR id, ERole role);
};

// The per-frame readings and the one write of a record (0.0 on failure).
float ReadPeak(const AudioDevice& device);
float ReadVolume(const AudioDevice& device);
void WriteVolume(const AudioDevice& device, float level);
