// The audio endpoint service over Core Audio.
//
// Provides: joining COM's multithreaded apartment and creating the
// MMDevice enumerator (StartAudioEndpoints); the listing of a flow
// (EnumAudioEndpoints with active | disabled, GetCount, the default of each
// role through GetDefaultAudioEndpoint and GetId, then per endpoint Item,
// GetId, OpenPropertyStore(STGM_READ), the friendly name and the form
// factor, GetState and the
// activation of IAudioEndpointVolume and IAudioMeterInformation, in that
// order, each failure kept with its step); the default switch through the
// policy-configuration object, created, used once and released; per endpoint
// GetPeakValue, Get/SetMasterVolumeLevelScalar and Get/SetMute with a null
// event context; notices through an IMMNotificationClient registered with
// RegisterEndpointNotificationCallback.
// Maps to: COM calls on the calling thread; notices on COM's own threads.
// Cannot: volume or mute notices; whether an endpoint is reached over
// Bluetooth. Wine has no
// policy-configuration object (REGDB_E_CLASSNOTREG).
#include "platform/win32/audio_endpoints_com.h"

#include <utility>

namespace {

constexpr ERole roles[] = {eConsole, eMultimedia, eCommunications};

EDataFlow DataFlow(Flow flow) {
    return flow == Flow::playback ? eRender : eCapture;
}

// The interfaces activated on one endpoint and the endpoint itself, each
// held with one reference; the activated ones are released first.
class CoreAudioEndpoint : public EndpointHandle {
  public:
    explicit CoreAudioEndpoint(IMMDevice* endpoint) : device(endpoint) {}
    ~CoreAudioEndpoint() override {
        if (endpointVolume != nullptr) std::exchange(endpointVolume, nullptr)->Release();
        if (meter != nullptr) std::exchange(meter, nullptr)->Release();
        if (device != nullptr) std::exchange(device, nullptr)->Release();
    }
    CoreAudioEndpoint(const CoreAudioEndpoint&) = delete;
    CoreAudioEndpoint& operator=(const CoreAudioEndpoint&) = delete;

    bool HasVolume() const override { return endpointVolume != nullptr; }
    bool HasMeter() const override { return meter != nullptr; }

    AudioResult ReadPeak(float& peak) override {
        if (meter == nullptr) return E_POINTER;
        return meter->GetPeakValue(&peak);
    }

    AudioResult ReadVolume(float& level) override {
        if (endpointVolume == nullptr) return E_POINTER;
        return endpointVolume->GetMasterVolumeLevelScalar(&level);
    }

    AudioResult WriteVolume(float level) override {
        if (endpointVolume == nullptr) return E_POINTER;
        return endpointVolume->SetMasterVolumeLevelScalar(level, nullptr);
    }

    AudioResult ReadMute(bool& muted) override {
        if (endpointVolume == nullptr) return E_POINTER;
        BOOL value = FALSE;
        const HRESULT result = endpointVolume->GetMute(&value);
        if (SUCCEEDED(result)) muted = value != FALSE;
        return result;
    }

    AudioResult WriteMute(bool muted) override {
        if (endpointVolume == nullptr) return E_POINTER;
        return endpointVolume->SetMute(muted ? TRUE : FALSE, nullptr);
    }

    IMMDevice* device;
    IAudioEndpointVolume* endpointVolume = nullptr;
    IAudioMeterInformation* meter = nullptr;
};

}  // namespace

FormFactor FormFactorOf(uint32_t endpointFormFactor) {
    switch (endpointFormFactor) {
        case RemoteNetworkDevice:
            return FormFactor::network;
        case Speakers:
            return FormFactor::speakers;
        case LineLevel:
            return FormFactor::lineLevel;
        case Headphones:
            return FormFactor::headphones;
        case Microphone:
            return FormFactor::microphone;
        case Headset:
            return FormFactor::headset;
        case Handset:
            return FormFactor::handset;
        case UnknownDigitalPassthrough:
        case SPDIF:
            return FormFactor::digital;
        case DigitalAudioDisplayDevice:
            return FormFactor::hdmi;
        default:
            return FormFactor::unknown;
    }
}

namespace {

// Keeps a failed step's code with the listing.
void Keep(EndpointListing& listing, EndpointStep step, HRESULT result) {
    if (FAILED(result)) listing.failures.push_back({step, result});
}

// The friendly name when it is text; none otherwise. Only a failed read is
// kept as a failure.
std::optional<std::string> ReadFriendlyName(IPropertyStore* store, EndpointListing& listing) {
    std::optional<std::string> name;
    PROPVARIANT value;
    PropVariantInit(&value);
    Keep(listing, EndpointStep::name, store->GetValue(PKEY_Device_FriendlyName, &value));
    if (value.vt == VT_LPWSTR && value.pwszVal != nullptr) name = Utf8FromWide(value.pwszVal);
    PropVariantClear(&value);
    return name;
}

// The form factor when it reads as one; unknown otherwise, and a failed read
// is no failure of the listing: the kind only chooses an icon.
FormFactor ReadFormFactor(IPropertyStore* store) {
    PROPVARIANT value;
    PropVariantInit(&value);
    FormFactor formFactor = FormFactor::unknown;
    if (SUCCEEDED(store->GetValue(PKEY_AudioEndpoint_FormFactor, &value)) && value.vt == VT_UI4) {
        formFactor = FormFactorOf(value.ulVal);
    }
    PropVariantClear(&value);
    return formFactor;
}

void ReadEndpoint(IMMDeviceCollection* collection, UINT index, EndpointListing& listing) {
    listing.index = index;
    IMMDevice* device = nullptr;
    const HRESULT got = collection->Item(index, &device);
    Keep(listing, EndpointStep::get, got);
    if (FAILED(got) || device == nullptr) return;
    auto endpoint = std::make_unique<CoreAudioEndpoint>(device);

    LPWSTR id = nullptr;
    Keep(listing, EndpointStep::id, device->GetId(&id));
    if (id != nullptr) listing.id = Utf8FromWide(id);

    IPropertyStore* store = nullptr;
    Keep(listing, EndpointStep::properties, device->OpenPropertyStore(STGM_READ, &store));
    // Without a store there is no name to read; that failure is already kept.
    if (store != nullptr) {
        listing.name = ReadFriendlyName(store, listing);
        listing.formFactor = ReadFormFactor(store);
    }

    DWORD state = 0;
    const HRESULT stateRead = device->GetState(&state);
    Keep(listing, EndpointStep::state, stateRead);
    if (SUCCEEDED(stateRead)) listing.state = state;

    Keep(listing, EndpointStep::volume,
         device->Activate(IID_IAudioEndpointVolume, CLSCTX_INPROC_SERVER, nullptr,
                          reinterpret_cast<void**>(&endpoint->endpointVolume)));
    Keep(listing, EndpointStep::meter,
         device->Activate(IID_IAudioMeterInformation, CLSCTX_INPROC_SERVER, nullptr,
                          reinterpret_cast<void**>(&endpoint->meter)));
    listing.handle = std::move(endpoint);

    if (store != nullptr) store->Release();
    CoTaskMemFree(id);
}

class CoreAudioEndpoints : public AudioEndpoints {
  public:
    explicit CoreAudioEndpoints(IMMDeviceEnumerator* devices) : enumerator(devices) {}
    ~CoreAudioEndpoints() override {
        StopListening();
        if (enumerator != nullptr) std::exchange(enumerator, nullptr)->Release();
    }
    CoreAudioEndpoints(const CoreAudioEndpoints&) = delete;
    CoreAudioEndpoints& operator=(const CoreAudioEndpoints&) = delete;

    EndpointList List(Flow flow) override {
        EndpointList list;
        IMMDeviceCollection* collection = nullptr;
        list.enumerate = enumerator->EnumAudioEndpoints(
            DataFlow(flow), DEVICE_STATE_ACTIVE | DEVICE_STATE_DISABLED, &collection);
        if (FAILED(list.enumerate)) return list;
        UINT count = 0;
        list.count = collection->GetCount(&count);
        if (FAILED(list.count)) {
            collection->Release();
            return list;
        }
        ReadDefaults(DataFlow(flow), list);
        list.endpoints.resize(count);
        for (UINT index = 0; index < count; ++index) {
            ReadEndpoint(collection, index, list.endpoints[index]);
        }
        collection->Release();
        return list;
    }

    DefaultSwitchResult SetDefault(const std::string& id, Role role) override {
        DefaultSwitchResult result;
        IPolicyConfig* policyConfig = nullptr;
        result.create = CoCreateInstance(CLSID_PolicyConfig, nullptr, CLSCTX_ALL, IID_IPolicyConfig,
                                         reinterpret_cast<void**>(&policyConfig));
        if (FAILED(result.create) || policyConfig == nullptr) return result;
        result.set =
            policyConfig->SetDefaultEndpoint(WideFromUtf8(id).c_str(), static_cast<ERole>(role));
        policyConfig->Release();
        return result;
    }

    AudioResult Listen(std::shared_ptr<AudioEndpointListener> listener) override {
        StopListening();
        IMMNotificationClient* created = NewNotificationClient(std::move(listener), enumerator);
        const HRESULT result = enumerator->RegisterEndpointNotificationCallback(created);
        if (FAILED(result)) {
            created->Release();
            return result;
        }
        client = created;
        return result;
    }

    void StopListening() override {
        if (client == nullptr) return;
        enumerator->UnregisterEndpointNotificationCallback(client);
        std::exchange(client, nullptr)->Release();
    }

  private:
    // A role whose default endpoint or id cannot be had keeps none.
    void ReadDefaults(EDataFlow flow, EndpointList& list) {
        for (ERole role : roles) {
            IMMDevice* endpoint = nullptr;
            if (FAILED(enumerator->GetDefaultAudioEndpoint(flow, role, &endpoint)) ||
                endpoint == nullptr) {
                continue;
            }
            LPWSTR id = nullptr;
            if (SUCCEEDED(endpoint->GetId(&id)) && id != nullptr) {
                list.defaults[role] = Utf8FromWide(id);
            }
            CoTaskMemFree(id);
            endpoint->Release();
        }
    }

    IMMDeviceEnumerator* enumerator;
    IMMNotificationClient* client = nullptr;
};

}  // namespace

std::string Utf8FromWide(LPCWSTR text) {
    if (text == nullptr || *text == L'\0') return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return {};
    std::string buffer(static_cast<size_t>(size), '\0');
    const int written =
        WideCharToMultiByte(CP_UTF8, 0, text, -1, buffer.data(), size, nullptr, nullptr);
    if (written <= 0) return {};
    buffer.resize(static_cast<size_t>(written) - 1);  // without the terminator
    return buffer;
}

std::wstring WideFromUtf8(const std::string& text) {
    if (text.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    if (size <= 0) return {};
    std::wstring buffer(static_cast<size_t>(size), L'\0');
    const int written = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, buffer.data(), size);
    if (written <= 0) return {};
    buffer.resize(static_cast<size_t>(written) - 1);
    return buffer;
}

std::unique_ptr<AudioEndpoints> AudioEndpointsOver(IMMDeviceEnumerator* enumerator) {
    if (enumerator == nullptr) return nullptr;
    return std::make_unique<CoreAudioEndpoints>(enumerator);
}

AudioEndpointsStart StartAudioEndpoints() {
    AudioEndpointsStart start;
    start.join = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    IMMDeviceEnumerator* enumerator = nullptr;
    start.create = CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_IMMDeviceEnumerator, reinterpret_cast<void**>(&enumerator));
    if (SUCCEEDED(start.create)) start.endpoints = AudioEndpointsOver(enumerator);
    return start;
}
