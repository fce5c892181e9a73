// The scripted state behind FakeAudioSystem and the service over it.
// Internal to the double.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/fake_audio_system.h"

struct FakeAudioSystem::State {
    struct FlowScript {
        std::vector<std::shared_ptr<FakeEndpoint>> endpoints;
        std::string defaults[roleCount];  // by role; empty: no default
        AudioResult enumerate = 0;
        AudioResult count = 0;
        AudioResult defaultLookup[roleCount] = {0, 0, 0};
    };

    mutable std::mutex mutex;
    FlowScript flows[2];  // playback, recording
    AudioResult policyCreation = 0;
    AudioResult setDefaultEndpoint = 0;
    // The listeners of the services, one slot per service.
    std::vector<std::shared_ptr<AudioEndpointListener>*> listeners;

    std::vector<Flow> enumerations;
    std::vector<VolumeWrite> volumeWrites;
    std::vector<MuteWrite> muteWrites;
    std::vector<DefaultSwitch> defaultSwitches;
    std::vector<std::string> finalReleases;
    std::atomic<int> liveObjects{0};

    // Callers hold mutex.
    std::shared_ptr<FakeEndpoint> Find(const std::string& id, int* flowIndex = nullptr) const;
};

using FakeState = std::shared_ptr<FakeAudioSystem::State>;

std::unique_ptr<AudioEndpoints> NewFakeService(const FakeState& state);
