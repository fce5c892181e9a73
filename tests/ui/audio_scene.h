// The model over the audio double, filled the way the program fills it.
#pragma once

#include <string>

#include "desktop/application_data.h"
#include "support/fake_audio_system.h"
#include "util/utf8.h"

struct AudioScene {
    FakeAudioSystem system;
    ApplicationData appData;
    AudioData& audio = *appData.audioData;

    AudioScene() { audio.enumerator = system.CreateEnumerator(); }

    void Add(EDataFlow flow, const std::wstring& id, const std::wstring& name,
             DWORD state = DEVICE_STATE_ACTIVE) {
        FakeEndpoint endpoint;
        endpoint.id = id;
        endpoint.name = name;
        endpoint.state = state;
        endpoint.volume = 0.5f;
        system.AddEndpoint(flow, endpoint);
    }

    void Refresh() {
        DeviceLockGuard guard(audio.lock);
        audio.RefreshDevices(audio.playbackDevices, eRender);
        audio.RefreshDevices(audio.recordingDevices, eCapture);
    }

    AudioDevice& Playback(const std::wstring& id) {
        for (AudioDevice& device : audio.playbackDevices) {
            if (device.id == id) return device;
        }
        throw std::runtime_error("no playback record " + ToUtf8(id));
    }
};
