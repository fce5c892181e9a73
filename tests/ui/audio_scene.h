// The model over the audio double, filled the way the program fills it.
#pragma once

#include <string>

#include "desktop/application_data.h"
#include "support/fake_audio_system.h"

// audio refers into the data that appData owns, so it has to be declared after appData.
struct AudioScene {
    FakeAudioSystem system;
    ApplicationData appData;
    AudioData& audio = *appData.audioData;

    AudioScene() { audio.endpoints = system.NewService(); }

    void Add(Flow flow, const std::string& id, const std::string& name,
             uint32_t state = EndpointState::active) {
        FakeEndpoint endpoint;
        endpoint.id = id;
        endpoint.name = name;
        endpoint.state = state;
        endpoint.volume = 0.5f;
        system.AddEndpoint(flow, endpoint);
    }

    // Both lists are rebuilt under one hold of the lock.
    void Refresh() {
        DeviceLockGuard guard(audio.lock);
        audio.RefreshDevices(audio.playbackDevices, Flow::playback);
        audio.RefreshDevices(audio.recordingDevices, Flow::recording);
    }

    // The reference points into the vector, so take it again after a Refresh. An unknown id
    // throws, which fails the test at the lookup.
    AudioDevice& Playback(const std::string& id) {
        for (AudioDevice& device : audio.playbackDevices) {
            if (device.id == id) return device;
        }
        throw std::runtime_error("no playback record " + id);
    }
};
