// IMMDevice and its read-only IPropertyStore, for one endpoint of the server.
//
// Provides: GetId (our stable id, see endpoint_id.h, in CoTaskMemAlloc'd
// text), GetState (the kept state bits; DEVICE_STATE_NOTPRESENT while the
// device is gone), Activate for IAudioEndpointVolume and
// IAudioMeterInformation, OpenPropertyStore with STGM_READ, whose only
// property is PKEY_Device_FriendlyName (VT_LPWSTR: the device description).
// Maps to: the layer's mirror; no call waits for the server.
// Cannot: write properties; other properties read as VT_EMPTY; other
// interfaces give E_NOINTERFACE.
#include "platform/linux/pulse/com_object.h"
#include "platform/linux/pulse/objects.h"

namespace {

class PropertyStore : public ComObject<IPropertyStore, IID_IPropertyStore> {
  public:
    PropertyStore(std::shared_ptr<PulseServer> pulse, std::shared_ptr<Endpoint> of)
        : server(std::move(pulse)), endpoint(std::move(of)) {}

    HRESULT STDMETHODCALLTYPE GetCount(DWORD* count) override {
        if (count == nullptr) return E_POINTER;
        *count = 1;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetAt(DWORD index, PROPERTYKEY* key) override {
        if (key == nullptr) return E_POINTER;
        if (index != 0) return E_INVALIDARG;
        *key = PKEY_Device_FriendlyName;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetValue(REFPROPERTYKEY key, PROPVARIANT* value) override {
        if (value == nullptr) return E_POINTER;
        PropVariantInit(value);
        if (!(key == PKEY_Device_FriendlyName)) return S_OK;  // absent: VT_EMPTY
        value->pwszVal = CoTaskMemDupW(server->View(*endpoint).description.c_str());
        if (value->pwszVal == nullptr) return E_OUTOFMEMORY;
        value->vt = VT_LPWSTR;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE SetValue(REFPROPERTYKEY, REFPROPVARIANT) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Commit() override { return E_NOTIMPL; }

  private:
    std::shared_ptr<PulseServer> server;
    std::shared_ptr<Endpoint> endpoint;
};

class Device : public ComObject<IMMDevice, IID_IMMDevice> {
  public:
    Device(std::shared_ptr<PulseServer> pulse, std::shared_ptr<Endpoint> of)
        : server(std::move(pulse)), endpoint(std::move(of)) {}

    HRESULT STDMETHODCALLTYPE Activate(REFIID iid, DWORD, PROPVARIANT*,
                                       void** interfacePointer) override {
        if (interfacePointer == nullptr) return E_POINTER;
        *interfacePointer = nullptr;
        if (iid == IID_IAudioEndpointVolume) {
            *interfacePointer = NewEndpointVolume(server, endpoint);
        } else if (iid == IID_IAudioMeterInformation) {
            *interfacePointer = NewAudioMeter(server, endpoint);
        } else {
            return E_NOINTERFACE;
        }
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE OpenPropertyStore(DWORD access,
                                                IPropertyStore** properties) override {
        if (properties == nullptr) return E_POINTER;
        *properties = nullptr;
        if (access != STGM_READ) return E_ACCESSDENIED;
        *properties = new PropertyStore(server, endpoint);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetId(LPWSTR* id) override {
        if (id == nullptr) return E_POINTER;
        *id = CoTaskMemDupW(endpoint->id.c_str());
        return *id != nullptr ? S_OK : E_OUTOFMEMORY;
    }

    HRESULT STDMETHODCALLTYPE GetState(DWORD* state) override {
        if (state == nullptr) return E_POINTER;
        *state = server->View(*endpoint).state;
        return S_OK;
    }

  private:
    std::shared_ptr<PulseServer> server;
    std::shared_ptr<Endpoint> endpoint;
};

}  // namespace

IMMDevice* NewDevice(std::shared_ptr<PulseServer> server, std::shared_ptr<Endpoint> endpoint) {
    return new Device(std::move(server), std::move(endpoint));
}
