#include "audio/audio_notification_listener.h"

#include <algorithm>
#include <vector>

namespace {

// The list that a notification's data flow names: every flow but eRender
// goes with the recording list.
std::vector<AudioDevice>& ListOfFlow(AudioData& data, EDataFlow flow) {
    return flow == eRender ? data.playbackDevices : data.recordingDevices;
}

bool HoldsId(const std::vector<AudioDevice>& list, LPCWSTR id) {
    return std::any_of(list.begin(), list.end(),
                       [id](const AudioDevice& device) { return MatchesId(device, id); });
}

// Erases every record with id, keeping the others in their order.
void RemoveRecords(std::vector<AudioDevice>& list, LPCWSTR id) {
    std::erase_if(list, [id](const AudioDevice& device) { return MatchesId(device, id); });
}

}  // namespace

AudioNotificationListener::AudioNotificationListener(std::shared_ptr<AudioData> data)
    : audioData(std::move(data)) {}

HRESULT AudioNotificationListener::QueryInterface(REFIID riid, void** object) {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IMMNotificationClient)) {
        *object = static_cast<IMMNotificationClient*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG AudioNotificationListener::AddRef() {
    return static_cast<ULONG>(++refCount);
}

// The last release frees the listener and with it its share of the model.
ULONG AudioNotificationListener::Release() {
    const LONG count = --refCount;
    if (count == 0) delete this;
    return static_cast<ULONG>(count);
}

// A listed endpoint changes in place. One that no record holds and that a
// rebuild would list (headphones into a jack that was empty at the last
// rebuild) is a new row: the lists are stale.
HRESULT AudioNotificationListener::OnDeviceStateChanged(LPCWSTR deviceId, DWORD newState) {
    DeviceLockGuard guard(audioData->lock);
    bool held = false;
    for (auto* list : {&audioData->playbackDevices, &audioData->recordingDevices}) {
        for (AudioDevice& device : *list) {
            if (!MatchesId(device, deviceId)) continue;
            device.state = newState;
            held = true;
        }
    }
    if (!held && (newState & (DEVICE_STATE_ACTIVE | DEVICE_STATE_DISABLED)) != 0) {
        audioData->stale.Set();
    }
    return S_OK;
}

// An added endpoint is listed by the rebuild that the stale mark brings; the
// lookup only tells the system whether the id was good. The lock is not
// needed: no list is touched and the enumerator is set before the listener is
// registered.
HRESULT AudioNotificationListener::OnDeviceAdded(LPCWSTR deviceId) {
    audioData->stale.Set();
    IMMDeviceEnumerator* enumerator = audioData->enumerator;
    if (enumerator == nullptr) return S_OK;
    IMMDevice* device = nullptr;
    const HRESULT result = enumerator->GetDevice(deviceId, &device);
    if (device != nullptr) device->Release();
    return result;
}

HRESULT AudioNotificationListener::OnDeviceRemoved(LPCWSTR deviceId) {
    DeviceLockGuard guard(audioData->lock);
    RemoveRecords(audioData->playbackDevices, deviceId);
    RemoveRecords(audioData->recordingDevices, deviceId);
    return S_OK;
}

HRESULT AudioNotificationListener::OnDefaultDeviceChanged(EDataFlow flow, ERole role,
                                                          LPCWSTR defaultDeviceId) {
    bool AudioDevice::*flag = nullptr;
    switch (role) {
        case eConsole:
            flag = &AudioDevice::isDefaultConsole;
            break;
        case eMultimedia:
            flag = &AudioDevice::isDefaultMultimedia;
            break;
        case eCommunications:
            flag = &AudioDevice::isDefaultCommunications;
            break;
        default:
            return S_OK;
    }
    DeviceLockGuard guard(audioData->lock);
    std::vector<AudioDevice>& list = ListOfFlow(*audioData, flow);
    // A null id matches no record: nobody holds the role any more.
    for (AudioDevice& device : list) device.*flag = MatchesId(device, defaultDeviceId);
    // A default moved to an endpoint not listed yet (often one just plugged
    // in, its addition still on its way): its row and dot come with a rebuild.
    if (defaultDeviceId != nullptr && !HoldsId(list, defaultDeviceId)) audioData->stale.Set();
    return S_OK;
}

// A renamed endpoint gets its new name from a rebuild; other properties are
// not shown.
HRESULT AudioNotificationListener::OnPropertyValueChanged(LPCWSTR, const PROPERTYKEY key) {
    if (key.pid == PKEY_Device_FriendlyName.pid &&
        IsEqualIID(key.fmtid, PKEY_Device_FriendlyName.fmtid)) {
        audioData->stale.Set();
    }
    return S_OK;
}
