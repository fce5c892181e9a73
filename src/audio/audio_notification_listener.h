// The model's sink for endpoint notifications, called on the audio service's
// own threads. The handlers that edit the lists do so in place under the
// model's lock; the one that calls back into the system (OnDeviceAdded)
// touches no list and takes no lock. None adds a record: where a rebuild is
// needed (an endpoint added, a default on an endpoint no record holds, a new
// friendly name), they set the model's stale mark for the user-interface
// thread.
#pragma once

#include <atomic>
#include <memory>

#include "audio/audio_data.h"

class AudioNotificationListener : public IMMNotificationClient {
  public:
    std::shared_ptr<AudioData> audioData;
    std::atomic<LONG> refCount{1};

    explicit AudioNotificationListener(std::shared_ptr<AudioData> data);
    virtual ~AudioNotificationListener() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE OnDeviceStateChanged(LPCWSTR deviceId, DWORD newState) override;
    HRESULT STDMETHODCALLTYPE OnDeviceAdded(LPCWSTR deviceId) override;
    HRESULT STDMETHODCALLTYPE OnDeviceRemoved(LPCWSTR deviceId) override;
    HRESULT STDMETHODCALLTYPE OnDefaultDeviceChanged(EDataFlow flow, ERole role,
                                                     LPCWSTR defaultDeviceId) override;
    HRESULT STDMETHODCALLTYPE OnPropertyValueChanged(LPCWSTR deviceId,
                                                     const PROPERTYKEY key) override;
};
