// A scripted audio system behind the Core Audio interfaces, for tests.
//
// Provides: an IMMDeviceEnumerator over endpoints that a test lists, with the
// collection, device, property store, endpoint volume and meter objects it
// hands out; a policy-configuration object registered behind
// CLSID_PolicyConfig with CoRegisterClassObject for the system's lifetime; a
// failure code for every call the model makes; a log of the calls whose
// arguments tests check; notifications fired on whichever thread calls
// Notify*.
// Does not provide: volume-change callbacks, channel volumes, property
// writes. Those methods exist (every interface is complete, in Windows'
// order) and return E_NOTIMPL.
//
// Thread safety: every method may be called from any thread. The system's
// own lock is never held while it calls into the registered notification
// client, so a client that takes its own lock cannot deadlock against a
// thread that holds that lock and calls into the system.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/system.h"

// Failure codes for one endpoint's calls; S_OK means the call works.
struct EndpointFaults {
    HRESULT item = S_OK;               // IMMDeviceCollection::Item
    HRESULT getId = S_OK;              // IMMDevice::GetId
    HRESULT openPropertyStore = S_OK;  // IMMDevice::OpenPropertyStore
    HRESULT readName = S_OK;           // IPropertyStore::GetValue
    HRESULT readState = S_OK;          // IMMDevice::GetState
    HRESULT activateVolume = S_OK;     // IMMDevice::Activate(IAudioEndpointVolume)
    HRESULT activateMeter = S_OK;      // IMMDevice::Activate(IAudioMeterInformation)
    HRESULT readVolume = S_OK;         // GetMasterVolumeLevelScalar
    HRESULT writeVolume = S_OK;        // SetMasterVolumeLevelScalar
    HRESULT readMute = S_OK;           // GetMute
    HRESULT writeMute = S_OK;          // SetMute
    HRESULT readPeak = S_OK;           // GetPeakValue
};

struct FakeEndpoint {
    std::wstring id;
    // No value: the friendly name is absent (GetValue gives VT_EMPTY).
    std::optional<std::wstring> name;
    // False: the name comes back as a VT_UI4 number instead of text.
    bool nameIsText = true;
    DWORD state = DEVICE_STATE_ACTIVE;
    float volume = 1.0f;  // above 1.0: boosted, as only the Linux sound server reports
    bool muted = false;
    float peak = 0.0f;
    EndpointFaults faults;
};

struct VolumeWrite {
    std::wstring id;
    float level;
    bool nullContext;  // the event context id passed was null
};

struct MuteWrite {
    std::wstring id;
    bool muted;
    bool nullContext;
};

struct DefaultSwitch {
    std::wstring id;
    ERole role;
};

class FakeAudioSystem {
  public:
    // Joins COM on this thread and registers the policy-configuration class
    // (one system at a time: the class id is process-wide).
    FakeAudioSystem();
    ~FakeAudioSystem();
    FakeAudioSystem(const FakeAudioSystem&) = delete;
    FakeAudioSystem& operator=(const FakeAudioSystem&) = delete;

    // A new enumerator with one reference for the caller.
    IMMDeviceEnumerator* CreateEnumerator();

    // The endpoints, in collection order per flow.
    void AddEndpoint(EDataFlow flow, FakeEndpoint endpoint);
    void RemoveEndpoint(const std::wstring& id);
    void SetState(const std::wstring& id, DWORD state);
    void SetVolume(const std::wstring& id, float volume);
    void SetPeak(const std::wstring& id, float peak);
    void SetMute(const std::wstring& id, bool muted);
    float Volume(const std::wstring& id) const;
    bool Muted(const std::wstring& id) const;
    void SetFaults(const std::wstring& id, const EndpointFaults& faults);
    // An empty id: the flow has no default for that role.
    void SetDefault(EDataFlow flow, ERole role, const std::wstring& id);

    // Failures of calls that belong to no single endpoint.
    void FailEnumeration(EDataFlow flow, HRESULT result);
    void FailCount(EDataFlow flow, HRESULT result);
    void FailDefaultLookup(EDataFlow flow, ERole role, HRESULT result);
    void FailGetDevice(HRESULT result);
    void FailPolicyConfigCreation(HRESULT result);
    // The switch is recorded either way; it takes effect only on success.
    void FailSetDefaultEndpoint(HRESULT result);

    // What the model asked for, in order.
    std::vector<EDataFlow> Enumerations() const;
    std::vector<VolumeWrite> VolumeWrites() const;
    std::vector<MuteWrite> MuteWrites() const;
    std::vector<DefaultSwitch> DefaultSwitches() const;
    // Objects freed by their last Release: "device <id>", "volume <id>",
    // "meter <id>", "store <id>", "collection", "enumerator", "policy".
    std::vector<std::wstring> FinalReleases() const;
    void ClearLog();
    // Objects handed out and not yet freed.
    int LiveObjects() const;

    // Calls the client registered with RegisterEndpointNotificationCallback,
    // on the calling thread; S_OK when no client is registered.
    HRESULT NotifyStateChanged(const std::wstring& id, DWORD state);
    HRESULT NotifyAdded(const std::wstring& id);
    HRESULT NotifyRemoved(const std::wstring& id);
    // A null id: no endpoint holds the role any more.
    HRESULT NotifyDefaultChanged(EDataFlow flow, ERole role, LPCWSTR id);
    HRESULT NotifyPropertyChanged(const std::wstring& id,
                                  const PROPERTYKEY& key = PKEY_Device_FriendlyName);

    struct State;  // shared with the objects handed out, which may outlive us

  private:
    std::shared_ptr<State> state;
    IUnknown* policyFactory = nullptr;
    DWORD policyCookie = 0;
    bool comJoined = false;
};
