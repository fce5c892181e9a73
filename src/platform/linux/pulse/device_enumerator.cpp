// IMMDeviceEnumerator and IMMDeviceCollection over the sound server.
//
// Provides: EnumAudioEndpoints (render: the sinks; capture: the sources that
// are not monitors; plus the disabled sides of cards whose profile is off),
// honouring the state mask, in the order the server first showed them;
// GetDefaultAudioEndpoint (the server's default sink or source, the same for
// every role); GetDevice by id; Register/UnregisterEndpointNotificationCallback.
// Maps to: the layer's mirror of the server, so no call waits for the server;
// creating the enumerator connects. As on Windows, where the enumerator does
// not need the audio service running, it is created without a server too: the
// lists stay empty and the added endpoints are reported once one comes. It
// fails with AUDCLNT_E_SERVICE_NOT_RUNNING only when the server refuses us.
// Cannot: a separate communications default (the server has one default per
// direction); while the server is away, the lists are empty and there are no
// defaults.
#include "platform/linux/pulse/com_object.h"
#include "platform/linux/pulse/objects.h"

namespace {

class DeviceCollection : public ComObject<IMMDeviceCollection, IID_IMMDeviceCollection> {
  public:
    DeviceCollection(std::shared_ptr<PulseServer> pulse,
                     std::vector<std::shared_ptr<Endpoint>> listed)
        : server(std::move(pulse)), endpoints(std::move(listed)) {}

    HRESULT STDMETHODCALLTYPE GetCount(UINT* count) override {
        if (count == nullptr) return E_POINTER;
        *count = static_cast<UINT>(endpoints.size());
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Item(UINT index, IMMDevice** device) override {
        if (device == nullptr) return E_POINTER;
        *device = nullptr;
        if (index >= endpoints.size()) return E_INVALIDARG;
        *device = NewDevice(server, endpoints[index]);
        return S_OK;
    }

  private:
    std::shared_ptr<PulseServer> server;
    std::vector<std::shared_ptr<Endpoint>> endpoints;  // as they stood when listed
};

class DeviceEnumerator : public ComObject<IMMDeviceEnumerator, IID_IMMDeviceEnumerator> {
  public:
    explicit DeviceEnumerator(std::shared_ptr<PulseServer> pulse) : server(std::move(pulse)) {}

    HRESULT STDMETHODCALLTYPE EnumAudioEndpoints(EDataFlow flow, DWORD stateMask,
                                                 IMMDeviceCollection** devices) override {
        if (devices == nullptr) return E_POINTER;
        *devices = nullptr;
        if (flow < eRender || flow > eAll) return E_INVALIDARG;
        if ((stateMask & ~DEVICE_STATEMASK_ALL) != 0) return E_INVALIDARG;
        *devices = new DeviceCollection(server, server->Endpoints(flow, stateMask));
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetDefaultAudioEndpoint(EDataFlow flow, ERole role,
                                                      IMMDevice** endpoint) override {
        if (endpoint == nullptr) return E_POINTER;
        *endpoint = nullptr;
        if ((flow != eRender && flow != eCapture) || role < eConsole || role > eCommunications) {
            return E_INVALIDARG;
        }
        if (!server->Connected()) return AUDCLNT_E_SERVICE_NOT_RUNNING;
        std::shared_ptr<Endpoint> found = server->DefaultEndpoint(flow);
        if (found == nullptr) return E_NOTFOUND;
        *endpoint = NewDevice(server, std::move(found));
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetDevice(LPCWSTR id, IMMDevice** device) override {
        if (id == nullptr || device == nullptr) return E_POINTER;
        *device = nullptr;
        std::shared_ptr<Endpoint> found = server->Find(id);
        if (found == nullptr) return E_NOTFOUND;
        *device = NewDevice(server, std::move(found));
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE
    RegisterEndpointNotificationCallback(IMMNotificationClient* client) override {
        return server->notifications.Register(client);
    }

    HRESULT STDMETHODCALLTYPE
    UnregisterEndpointNotificationCallback(IMMNotificationClient* client) override {
        if (client == nullptr) return E_POINTER;
        return server->notifications.Unregister(client);
    }

  private:
    std::shared_ptr<PulseServer> server;
};

}  // namespace

HRESULT CreateDeviceEnumerator(REFIID riid, void** object) {
    HRESULT result = S_OK;
    std::shared_ptr<PulseServer> server = PulseServer::Acquire(&result);
    if (server == nullptr) return result;
    return HandOut(new DeviceEnumerator(std::move(server)), riid, object);
}
