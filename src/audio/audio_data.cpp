// The model's list rebuild, default switching and per-record readings.
#include "audio/audio_data.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>

#include "audio/audio_notification_listener.h"
#include "util/check_result.h"
#include "util/utf8.h"

namespace {

constexpr ERole roles[] = {eConsole, eMultimedia, eCommunications};

// A failure message for the endpoint at index: text, the index, then tail.
std::ostringstream IndexMessage(const char* text, UINT index, const char* tail = ": ") {
    std::ostringstream message;
    message << text << index << tail;
    return message;
}

// The id of the flow's default endpoint for each role; a role whose default
// endpoint or id cannot be had has none, and that lookup is not reported.
struct DefaultIds {
    std::optional<std::wstring> byRole[3];
};

DefaultIds ReadDefaultIds(IMMDeviceEnumerator* enumerator, EDataFlow flow) {
    DefaultIds defaults;
    for (ERole role : roles) {
        IMMDevice* endpoint = nullptr;
        if (FAILED(enumerator->GetDefaultAudioEndpoint(flow, role, &endpoint))) continue;
        LPWSTR id = nullptr;
        if (SUCCEEDED(endpoint->GetId(&id)) && id != nullptr) defaults.byRole[role] = id;
        CoTaskMemFree(id);
        endpoint->Release();
    }
    return defaults;
}

// The friendly name, or "Unknown" when no wide-string name can be read.
std::wstring ReadFriendlyName(IPropertyStore* store, UINT index) {
    std::wstring name = L"Unknown";
    if (store == nullptr) return name;  // its failure is already reported
    PROPVARIANT value;
    PropVariantInit(&value);
    CheckResult(store->GetValue(PKEY_Device_FriendlyName, &value),
                IndexMessage("Failed to read name of device ", index));
    if (value.vt == VT_LPWSTR && value.pwszVal != nullptr) name = value.pwszVal;
    PropVariantClear(&value);
    return name;
}

// Fills record from the endpoint at index. False when the endpoint itself
// cannot be had; every later failure is reported and the record kept.
bool ReadEndpoint(IMMDeviceCollection* collection, UINT index, const DefaultIds& defaults,
                  AudioDevice& record) {
    if (CheckResult(collection->Item(index, &record.device),
                    IndexMessage("Failed to get device ", index))) {
        return false;
    }

    LPWSTR id = nullptr;
    CheckResult(record.device->GetId(&id), IndexMessage("Failed to get device id ", index));
    if (id != nullptr) record.id = id;

    IPropertyStore* store = nullptr;
    CheckResult(record.device->OpenPropertyStore(STGM_READ, &store),
                IndexMessage("Failed to open device ", index, "prop store: "));
    record.name = ToUtf8(ReadFriendlyName(store, index));

    DWORD state = 0;
    if (!CheckResult(record.device->GetState(&state),
                     IndexMessage("Failed to reat state of device ", index))) {
        record.state = state;
    }

    CheckResult(record.device->Activate(IID_IAudioEndpointVolume, CLSCTX_INPROC_SERVER, nullptr,
                                        reinterpret_cast<void**>(&record.endpointVolume)),
                "Failed to get audio endpoint volume interface: ");
    CheckResult(record.device->Activate(IID_IAudioMeterInformation, CLSCTX_INPROC_SERVER, nullptr,
                                        reinterpret_cast<void**>(&record.meter)),
                "Failed to get audio meter interface: ");

    auto holdsRole = [&](ERole role) {
        return defaults.byRole[role] && MatchesId(record, defaults.byRole[role]->c_str());
    };
    record.isDefaultConsole = holdsRole(eConsole);
    record.isDefaultMultimedia = holdsRole(eMultimedia);
    record.isDefaultCommunications = holdsRole(eCommunications);

    if (store != nullptr) store->Release();
    CoTaskMemFree(id);
    return true;
}

}  // namespace

AudioData::~AudioData() {
    if (enumerator != nullptr) {
        enumerator->Release();
        enumerator = nullptr;
    }
    if (listener != nullptr) {
        listener->Release();
        listener = nullptr;
    }
    recordingDevices.clear();
    playbackDevices.clear();
}

void AudioData::RefreshDevices(std::vector<AudioDevice>& list, EDataFlow flow) {
    DeviceLockGuard guard(lock);
    list.clear();
    // Without an enumerator (it could not be created) the list stays empty;
    // start-up has already reported why.
    if (enumerator == nullptr) return;

    IMMDeviceCollection* collection = nullptr;
    if (CheckResult(enumerator->EnumAudioEndpoints(
                        flow, DEVICE_STATE_ACTIVE | DEVICE_STATE_DISABLED, &collection),
                    "Failed to enumerate audio devices: ")) {
        return;
    }
    UINT count = 0;
    if (CheckResult(collection->GetCount(&count), "Failed to count audio devices: ")) {
        collection->Release();
        return;
    }

    const DefaultIds defaults = ReadDefaultIds(enumerator, flow);
    for (UINT index = 0; index < count; ++index) {
        AudioDevice record;
        if (ReadEndpoint(collection, index, defaults, record)) list.push_back(std::move(record));
    }

    // Active (1) before disabled (2); records of equal state keep the
    // system's order, so a rebuild does not reshuffle rows that did not change.
    std::stable_sort(list.begin(), list.end(),
                     [](const AudioDevice& a, const AudioDevice& b) { return a.state < b.state; });
    collection->Release();
}

void AudioData::RefreshBothLists() {
    DeviceLockGuard guard(lock);
    RefreshDevices(playbackDevices, eRender);
    RefreshDevices(recordingDevices, eCapture);
}

bool AudioData::RebuildIfStale(StaleMark::Clock::time_point now) {
    if (!stale.TakeIfDue(now)) return false;
    RefreshBothLists();
    return true;
}

void AudioData::SetDefaultDevice(LPCWSTR id, ERole role) {
    // Taken before id is used: it may point into a record that a removal
    // notification would otherwise free under us.
    DeviceLockGuard guard(lock);
    IPolicyConfig* policyConfig = nullptr;
    if (CheckResult(CoCreateInstance(CLSID_PolicyConfig, nullptr, CLSCTX_ALL, IID_IPolicyConfig,
                                     reinterpret_cast<void**>(&policyConfig)),
                    "Failed to set default audio device: ")) {
        return;
    }
    // Not examined: the rebuilt flags show whichever default the system has.
    policyConfig->SetDefaultEndpoint(id, role);
    policyConfig->Release();

    RefreshBothLists();
}

float ReadPeak(const AudioDevice& device) {
    float peak = 0.0f;
    if (device.meter == nullptr || FAILED(device.meter->GetPeakValue(&peak))) return 0.0f;
    return peak;
}

float ReadVolume(const AudioDevice& device) {
    float level = 0.0f;
    if (device.endpointVolume == nullptr ||
        FAILED(device.endpointVolume->GetMasterVolumeLevelScalar(&level))) {
        return 0.0f;
    }
    return level;
}

bool ReadMute(const AudioDevice& device) {
    BOOL muted = FALSE;
    if (device.endpointVolume == nullptr || FAILED(device.endpointVolume->GetMute(&muted))) {
        return false;
    }
    return muted != FALSE;
}

bool VolumeChanged(float readLevel, float sliderLevel) {
    return !(sliderLevel == readLevel);
}

void WriteVolume(const AudioDevice& device, float level) {
    if (device.endpointVolume == nullptr) return;
    CheckResult(device.endpointVolume->SetMasterVolumeLevelScalar(level, nullptr),
                "Failed to set volume level: ");
}

void WriteMute(const AudioDevice& device, bool muted) {
    if (device.endpointVolume == nullptr) return;
    CheckResult(device.endpointVolume->SetMute(muted ? TRUE : FALSE, nullptr),
                "Failed to set mute: ");
}

float ShownVolume(float level) {
    return std::min(level, 1.0f);
}

void StepVolume(const AudioDevice& device, float step) {
    const float level = ReadVolume(device);
    // From the real level: a boosted device steps down within its boost.
    const float stepped = std::clamp(level + step, 0.0f, std::max(level, 1.0f));
    // An unreadable level (NaN) gives nothing to step from.
    if (std::isnan(stepped) || stepped == level) return;
    WriteVolume(device, stepped);
}

const AudioDevice* DefaultPlaybackDevice(const AudioData& audio) {
    for (const AudioDevice& device : audio.playbackDevices) {
        if (device.isDefaultConsole && device.state == DEVICE_STATE_ACTIVE) return &device;
    }
    return nullptr;
}

void StepDefaultPlaybackVolume(AudioData& audio, float step) {
    DeviceLockGuard guard(audio.lock);
    if (const AudioDevice* device = DefaultPlaybackDevice(audio)) StepVolume(*device, step);
}
