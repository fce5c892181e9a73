// The system's endpoint notifications, handed to the service's listener with
// ids in UTF-8. Called on the audio service's own threads.
#include "platform/win32/audio_endpoints_com.h"

#include <atomic>

namespace {

class NotificationClient : public IMMNotificationClient {
  public:
    NotificationClient(std::shared_ptr<AudioEndpointListener> to, IMMDeviceEnumerator* lookup)
        : listener(std::move(to)), enumerator(lookup) {
        if (enumerator != nullptr) enumerator->AddRef();
    }
    virtual ~NotificationClient() {
        if (enumerator != nullptr) enumerator->Release();
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IMMNotificationClient)) {
            *object = static_cast<IMMNotificationClient*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }

    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refCount); }

    // The last release frees the client and with it its share of the listener.
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG count = --refCount;
        if (count == 0) delete this;
        return static_cast<ULONG>(count);
    }

    HRESULT STDMETHODCALLTYPE OnDeviceStateChanged(LPCWSTR deviceId, DWORD newState) override {
        listener->OnStateChanged(Utf8FromWide(deviceId), newState);
        return S_OK;
    }

    // The listener hears first; the lookup only tells the system whether the
    // id was good.
    HRESULT STDMETHODCALLTYPE OnDeviceAdded(LPCWSTR deviceId) override {
        listener->OnEndpointAdded(Utf8FromWide(deviceId));
        if (enumerator == nullptr) return S_OK;
        IMMDevice* device = nullptr;
        const HRESULT result = enumerator->GetDevice(deviceId, &device);
        if (device != nullptr) device->Release();
        return result;
    }

    HRESULT STDMETHODCALLTYPE OnDeviceRemoved(LPCWSTR deviceId) override {
        listener->OnEndpointRemoved(Utf8FromWide(deviceId));
        return S_OK;
    }

    // Flow and role are passed on as the system gives them, other values too.
    HRESULT STDMETHODCALLTYPE OnDefaultDeviceChanged(EDataFlow flow, ERole role,
                                                     LPCWSTR defaultDeviceId) override {
        std::optional<std::string> id;
        if (defaultDeviceId != nullptr) id = Utf8FromWide(defaultDeviceId);
        listener->OnDefaultChanged(static_cast<Flow>(flow), static_cast<Role>(role), id);
        return S_OK;
    }

    // Only the friendly name is a notice; the program shows no other property.
    HRESULT STDMETHODCALLTYPE OnPropertyValueChanged(LPCWSTR deviceId,
                                                     const PROPERTYKEY key) override {
        if (key.pid == PKEY_Device_FriendlyName.pid &&
            IsEqualIID(key.fmtid, PKEY_Device_FriendlyName.fmtid)) {
            listener->OnNameChanged(Utf8FromWide(deviceId));
        }
        return S_OK;
    }

  private:
    std::shared_ptr<AudioEndpointListener> listener;
    IMMDeviceEnumerator* enumerator;
    std::atomic<LONG> refCount{1};
};

}  // namespace

IMMNotificationClient* NewNotificationClient(std::shared_ptr<AudioEndpointListener> listener,
                                             IMMDeviceEnumerator* enumerator) {
    return new NotificationClient(std::move(listener), enumerator);
}
