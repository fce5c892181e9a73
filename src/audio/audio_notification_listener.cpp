#include "audio/audio_notification_listener.h"

#include <vector>

namespace {

// The list that a notification's data flow names: every flow but eRender
// goes with the recording list.
std::vector<AudioDevice>& ListOfFlow(AudioData& data, EDataFlow flow) {
    return flow == eRender ? data.playbackDevices : data.recordingDevices;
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

HRESULT AudioNotificationListener::OnDeviceStateChanged(LPCWSTR deviceId, DWORD newState) {
    DeviceLockGuard guard(audioData->lock);
    for (auto* list : {&audioData->playbackDevices, &audioData->recordingDevices}) {
        for (AudioDevice& device : *list) {
            if (MatchesId(device, deviceId)) device.state = newState;
        }
    }
    return S_OK;
}

// An added endpoint is listed at the next rebuild; the lookup only tells the
// system whether the id was good. The lock is not needed: no list is touched
// and the enumerator is set before the listener is registered.
HRESULT AudioNotificationListener::OnDeviceAdded(LPCWSTR deviceId) {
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
    // A null id matches no record: nobody holds the role any more.
    for (AudioDevice& device : ListOfFlow(*audioData, flow)) {
        device.*flag = MatchesId(device, defaultDeviceId);
    }
    return S_OK;
}

// A renamed endpoint keeps its old name until the next rebuild.
HRESULT AudioNotificationListener::OnPropertyValueChanged(LPCWSTR, const PROPERTYKEY) {
    return S_OK;
}
