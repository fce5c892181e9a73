// The scripted state behind FakeAudioSystem and the COM objects over it.
// Internal to the double.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/fake_audio_system.h"

struct FakeAudioSystem::State {
    struct Flow {
        std::vector<std::shared_ptr<FakeEndpoint>> endpoints;
        std::wstring defaults[3];  // by role; empty: no default
        HRESULT enumerate = S_OK;
        HRESULT count = S_OK;
        HRESULT defaultLookup[3] = {S_OK, S_OK, S_OK};
    };

    mutable std::mutex mutex;
    Flow flows[2];  // eRender, eCapture
    HRESULT getDevice = S_OK;
    HRESULT policyCreation = S_OK;
    HRESULT setDefaultEndpoint = S_OK;
    IMMNotificationClient* client = nullptr;

    std::vector<EDataFlow> enumerations;
    std::vector<VolumeWrite> volumeWrites;
    std::vector<MuteWrite> muteWrites;
    std::vector<DefaultSwitch> defaultSwitches;
    std::vector<std::wstring> finalReleases;
    std::atomic<int> liveObjects{0};

    // Callers hold mutex.
    std::shared_ptr<FakeEndpoint> Find(const std::wstring& id, int* flowIndex = nullptr) const;
};

using FakeState = std::shared_ptr<FakeAudioSystem::State>;

IMMDeviceEnumerator* NewFakeEnumerator(const FakeState& state);
// The class object registered behind CLSID_PolicyConfig; not counted as live.
IClassFactory* NewFakePolicyConfigFactory(const FakeState& state);
