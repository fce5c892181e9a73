// The COM objects of the fake audio system. Each call that the model makes
// checks its scripted failure code first and then answers from the shared
// state. Every object is new per call that hands one out, as on Windows, so
// the final-release log tells exactly which reference a holder dropped.
#include "support/fake_audio_objects.h"

#include <cwchar>

#include "platform/volume_range.h"

namespace {

int FlowIndex(EDataFlow flow) {
    return flow == eRender ? 0 : 1;
}

bool ValidFlow(EDataFlow flow) {
    return flow == eRender || flow == eCapture;
}

bool ValidRole(ERole role) {
    return role == eConsole || role == eMultimedia || role == eCommunications;
}

LPWSTR TaskMemCopy(const std::wstring& text) {
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    if (copy != nullptr) std::wmemcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// IUnknown for one interface, with the reference count, the live count and
// the final-release log.
template <typename Interface>
class FakeObject : public Interface {
  public:
    FakeObject(FakeState state, const IID& iid, std::wstring logName, bool counted = true)
        : state(std::move(state)), iid(iid), logName(std::move(logName)), counted(counted) {
        if (counted) ++this->state->liveObjects;
    }

    virtual ~FakeObject() {
        if (!counted) return;
        {
            std::lock_guard<std::mutex> guard(state->mutex);
            state->finalReleases.push_back(logName);
        }
        --state->liveObjects;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, iid)) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }

    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }

    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references;
        if (left == 0) delete this;
        return left;
    }

  protected:
    FakeState state;

  private:
    std::atomic<ULONG> references{1};
    const IID& iid;
    std::wstring logName;
    bool counted;
};

class FakeVolume final : public FakeObject<IAudioEndpointVolume> {
  public:
    FakeVolume(FakeState state, std::shared_ptr<FakeEndpoint> endpoint)
        : FakeObject(std::move(state), IID_IAudioEndpointVolume, L"volume " + endpoint->id),
          endpoint(std::move(endpoint)) {}

    HRESULT STDMETHODCALLTYPE RegisterControlChangeNotify(IAudioEndpointVolumeCallback*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE
    UnregisterControlChangeNotify(IAudioEndpointVolumeCallback*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetChannelCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetMasterVolumeLevel(float, LPCGUID) override { return E_NOTIMPL; }

    HRESULT STDMETHODCALLTYPE SetMasterVolumeLevelScalar(float level, LPCGUID context) override {
        std::lock_guard<std::mutex> guard(state->mutex);
        state->volumeWrites.push_back({endpoint->id, level, context == nullptr});
        if (FAILED(endpoint->faults.writeVolume)) return endpoint->faults.writeVolume;
        if (!(level >= 0.0f && level <= VolumeCeiling())) return E_INVALIDARG;
        endpoint->volume = level;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetMasterVolumeLevel(float*) override { return E_NOTIMPL; }

    HRESULT STDMETHODCALLTYPE GetMasterVolumeLevelScalar(float* level) override {
        if (level == nullptr) return E_POINTER;
        std::lock_guard<std::mutex> guard(state->mutex);
        if (FAILED(endpoint->faults.readVolume)) return endpoint->faults.readVolume;
        *level = endpoint->volume;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE SetChannelVolumeLevel(UINT, float, LPCGUID) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetChannelVolumeLevelScalar(UINT, float, LPCGUID) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetChannelVolumeLevel(UINT, float*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetChannelVolumeLevelScalar(UINT, float*) override {
        return E_NOTIMPL;
    }

    HRESULT STDMETHODCALLTYPE SetMute(BOOL muted, LPCGUID context) override {
        std::lock_guard<std::mutex> guard(state->mutex);
        state->muteWrites.push_back({endpoint->id, muted != FALSE, context == nullptr});
        if (FAILED(endpoint->faults.writeMute)) return endpoint->faults.writeMute;
        endpoint->muted = muted != FALSE;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetMute(BOOL* muted) override {
        if (muted == nullptr) return E_POINTER;
        std::lock_guard<std::mutex> guard(state->mutex);
        if (FAILED(endpoint->faults.readMute)) return endpoint->faults.readMute;
        *muted = endpoint->muted ? TRUE : FALSE;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetVolumeStepInfo(UINT*, UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE VolumeStepUp(LPCGUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE VolumeStepDown(LPCGUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryHardwareSupport(DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetVolumeRange(float*, float*, float*) override { return E_NOTIMPL; }

  private:
    std::shared_ptr<FakeEndpoint> endpoint;
};

class FakeMeter final : public FakeObject<IAudioMeterInformation> {
  public:
    FakeMeter(FakeState state, std::shared_ptr<FakeEndpoint> endpoint)
        : FakeObject(std::move(state), IID_IAudioMeterInformation, L"meter " + endpoint->id),
          endpoint(std::move(endpoint)) {}

    HRESULT STDMETHODCALLTYPE GetPeakValue(float* peak) override {
        if (peak == nullptr) return E_POINTER;
        std::lock_guard<std::mutex> guard(state->mutex);
        if (FAILED(endpoint->faults.readPeak)) return endpoint->faults.readPeak;
        *peak = endpoint->peak;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetMeteringChannelCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetChannelsPeakValues(UINT32, float*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryHardwareSupport(DWORD*) override { return E_NOTIMPL; }

  private:
    std::shared_ptr<FakeEndpoint> endpoint;
};

class FakePropertyStore final : public FakeObject<IPropertyStore> {
  public:
    FakePropertyStore(FakeState state, std::shared_ptr<FakeEndpoint> endpoint)
        : FakeObject(std::move(state), IID_IPropertyStore, L"store " + endpoint->id),
          endpoint(std::move(endpoint)) {}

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
        std::lock_guard<std::mutex> guard(state->mutex);
        if (FAILED(endpoint->faults.readName)) return endpoint->faults.readName;
        const bool friendlyName = key.pid == PKEY_Device_FriendlyName.pid &&
                                  IsEqualGUID(key.fmtid, PKEY_Device_FriendlyName.fmtid);
        // An absent property reads as an empty value, not as a failure.
        if (!friendlyName || !endpoint->name) return S_OK;
        if (!endpoint->nameIsText) {
            value->vt = VT_UI4;
            value->ulVal = 7;
            return S_OK;
        }
        value->vt = VT_LPWSTR;
        value->pwszVal = TaskMemCopy(*endpoint->name);
        return value->pwszVal != nullptr ? S_OK : E_OUTOFMEMORY;
    }

    HRESULT STDMETHODCALLTYPE SetValue(REFPROPERTYKEY, REFPROPVARIANT) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Commit() override { return E_NOTIMPL; }

  private:
    std::shared_ptr<FakeEndpoint> endpoint;
};

class FakeDevice final : public FakeObject<IMMDevice> {
  public:
    FakeDevice(FakeState state, std::shared_ptr<FakeEndpoint> endpoint)
        : FakeObject(std::move(state), IID_IMMDevice, L"device " + endpoint->id),
          endpoint(std::move(endpoint)) {}

    HRESULT STDMETHODCALLTYPE Activate(REFIID iid, DWORD, PROPVARIANT*,
                                       void** interfacePointer) override {
        if (interfacePointer == nullptr) return E_POINTER;
        *interfacePointer = nullptr;
        const bool volume = IsEqualIID(iid, IID_IAudioEndpointVolume);
        const bool meter = IsEqualIID(iid, IID_IAudioMeterInformation);
        if (!volume && !meter) return E_NOINTERFACE;
        HRESULT fault;
        {
            std::lock_guard<std::mutex> guard(state->mutex);
            fault = volume ? endpoint->faults.activateVolume : endpoint->faults.activateMeter;
        }
        if (FAILED(fault)) return fault;
        if (volume) {
            *interfacePointer = static_cast<IAudioEndpointVolume*>(new FakeVolume(state, endpoint));
        } else {
            *interfacePointer =
                static_cast<IAudioMeterInformation*>(new FakeMeter(state, endpoint));
        }
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE OpenPropertyStore(DWORD, IPropertyStore** properties) override {
        if (properties == nullptr) return E_POINTER;
        *properties = nullptr;
        HRESULT fault;
        {
            std::lock_guard<std::mutex> guard(state->mutex);
            fault = endpoint->faults.openPropertyStore;
        }
        if (FAILED(fault)) return fault;
        *properties = new FakePropertyStore(state, endpoint);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetId(LPWSTR* id) override {
        if (id == nullptr) return E_POINTER;
        *id = nullptr;
        std::lock_guard<std::mutex> guard(state->mutex);
        if (FAILED(endpoint->faults.getId)) return endpoint->faults.getId;
        *id = TaskMemCopy(endpoint->id);
        return *id != nullptr ? S_OK : E_OUTOFMEMORY;
    }

    HRESULT STDMETHODCALLTYPE GetState(DWORD* deviceState) override {
        if (deviceState == nullptr) return E_POINTER;
        std::lock_guard<std::mutex> guard(state->mutex);
        if (FAILED(endpoint->faults.readState)) return endpoint->faults.readState;
        *deviceState = endpoint->state;
        return S_OK;
    }

  private:
    std::shared_ptr<FakeEndpoint> endpoint;
};

class FakeCollection final : public FakeObject<IMMDeviceCollection> {
  public:
    FakeCollection(FakeState state, std::vector<std::shared_ptr<FakeEndpoint>> endpoints,
                   HRESULT countResult)
        : FakeObject(std::move(state), IID_IMMDeviceCollection, L"collection"),
          endpoints(std::move(endpoints)),
          countResult(countResult) {}

    HRESULT STDMETHODCALLTYPE GetCount(UINT* count) override {
        if (count == nullptr) return E_POINTER;
        if (FAILED(countResult)) return countResult;
        *count = static_cast<UINT>(endpoints.size());
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Item(UINT index, IMMDevice** device) override {
        if (device == nullptr) return E_POINTER;
        *device = nullptr;
        if (index >= endpoints.size()) return E_INVALIDARG;
        HRESULT fault;
        {
            std::lock_guard<std::mutex> guard(state->mutex);
            fault = endpoints[index]->faults.item;
        }
        if (FAILED(fault)) return fault;
        *device = new FakeDevice(state, endpoints[index]);
        return S_OK;
    }

  private:
    // A snapshot, as the system's collection is: later changes do not show.
    std::vector<std::shared_ptr<FakeEndpoint>> endpoints;
    HRESULT countResult;
};

class FakeEnumerator final : public FakeObject<IMMDeviceEnumerator> {
  public:
    explicit FakeEnumerator(FakeState state)
        : FakeObject(std::move(state), IID_IMMDeviceEnumerator, L"enumerator") {}

    HRESULT STDMETHODCALLTYPE EnumAudioEndpoints(EDataFlow flow, DWORD stateMask,
                                                 IMMDeviceCollection** devices) override {
        if (devices == nullptr) return E_POINTER;
        *devices = nullptr;
        if (!ValidFlow(flow) && flow != eAll) return E_INVALIDARG;
        std::vector<std::shared_ptr<FakeEndpoint>> listed;
        HRESULT countResult = S_OK;
        {
            std::lock_guard<std::mutex> guard(state->mutex);
            state->enumerations.push_back(flow);
            for (int index = 0; index < 2; ++index) {
                if (flow != eAll && index != FlowIndex(flow)) continue;
                const auto& scripted = state->flows[index];
                if (FAILED(scripted.enumerate)) return scripted.enumerate;
                if (FAILED(scripted.count)) countResult = scripted.count;
                for (const auto& endpoint : scripted.endpoints) {
                    if ((endpoint->state & stateMask) != 0) listed.push_back(endpoint);
                }
            }
        }
        *devices = new FakeCollection(state, std::move(listed), countResult);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetDefaultAudioEndpoint(EDataFlow flow, ERole role,
                                                      IMMDevice** endpoint) override {
        if (endpoint == nullptr) return E_POINTER;
        *endpoint = nullptr;
        if (!ValidFlow(flow) || !ValidRole(role)) return E_INVALIDARG;
        std::shared_ptr<FakeEndpoint> found;
        {
            std::lock_guard<std::mutex> guard(state->mutex);
            const auto& scripted = state->flows[FlowIndex(flow)];
            if (FAILED(scripted.defaultLookup[role])) return scripted.defaultLookup[role];
            if (!scripted.defaults[role].empty()) found = state->Find(scripted.defaults[role]);
        }
        if (found == nullptr) return E_NOTFOUND;
        *endpoint = new FakeDevice(state, std::move(found));
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetDevice(LPCWSTR id, IMMDevice** device) override {
        if (id == nullptr || device == nullptr) return E_POINTER;
        *device = nullptr;
        std::shared_ptr<FakeEndpoint> found;
        {
            std::lock_guard<std::mutex> guard(state->mutex);
            if (FAILED(state->getDevice)) return state->getDevice;
            found = state->Find(id);
        }
        if (found == nullptr) return E_NOTFOUND;
        *device = new FakeDevice(state, std::move(found));
        return S_OK;
    }

    // Like the system, the enumerator keeps no reference to the client.
    HRESULT STDMETHODCALLTYPE
    RegisterEndpointNotificationCallback(IMMNotificationClient* client) override {
        if (client == nullptr) return E_POINTER;
        std::lock_guard<std::mutex> guard(state->mutex);
        state->client = client;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE
    UnregisterEndpointNotificationCallback(IMMNotificationClient* client) override {
        if (client == nullptr) return E_POINTER;
        std::lock_guard<std::mutex> guard(state->mutex);
        if (state->client != client) return E_NOTFOUND;
        state->client = nullptr;
        return S_OK;
    }
};

class FakePolicyConfig final : public FakeObject<IPolicyConfig> {
  public:
    explicit FakePolicyConfig(FakeState state)
        : FakeObject(std::move(state), IID_IPolicyConfig, L"policy") {}

    HRESULT STDMETHODCALLTYPE Unused1() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unused2() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unused3() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unused4() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unused5() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unused6() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unused7() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unused8() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unused9() override { return E_NOTIMPL; }

    HRESULT STDMETHODCALLTYPE SetDefaultEndpoint(LPCWSTR id, ERole role) override {
        if (id == nullptr) return E_POINTER;
        std::lock_guard<std::mutex> guard(state->mutex);
        state->defaultSwitches.push_back({id, role});
        if (FAILED(state->setDefaultEndpoint)) return state->setDefaultEndpoint;
        int flowIndex = 0;
        if (!ValidRole(role) || state->Find(id, &flowIndex) == nullptr) return E_INVALIDARG;
        state->flows[flowIndex].defaults[role] = id;
        return S_OK;
    }
};

class FakePolicyConfigFactory final : public FakeObject<IClassFactory> {
  public:
    explicit FakePolicyConfigFactory(FakeState state)
        : FakeObject(std::move(state), IID_IClassFactory, L"", false) {}

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
        if (object == nullptr) return E_POINTER;
        *object = nullptr;
        if (outer != nullptr) return CLASS_E_NOAGGREGATION;
        HRESULT fault;
        {
            std::lock_guard<std::mutex> guard(state->mutex);
            fault = state->policyCreation;
        }
        if (FAILED(fault)) return fault;
        if (!IsEqualIID(riid, IID_IPolicyConfig)) return E_NOINTERFACE;
        *object = static_cast<IPolicyConfig*>(new FakePolicyConfig(state));
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

}  // namespace

std::shared_ptr<FakeEndpoint> FakeAudioSystem::State::Find(const std::wstring& id,
                                                           int* flowIndex) const {
    for (int index = 0; index < 2; ++index) {
        for (const auto& endpoint : flows[index].endpoints) {
            if (endpoint->id != id) continue;
            if (flowIndex != nullptr) *flowIndex = index;
            return endpoint;
        }
    }
    return nullptr;
}

IMMDeviceEnumerator* NewFakeEnumerator(const FakeState& state) {
    return new FakeEnumerator(state);
}

IClassFactory* NewFakePolicyConfigFactory(const FakeState& state) {
    return new FakePolicyConfigFactory(state);
}
