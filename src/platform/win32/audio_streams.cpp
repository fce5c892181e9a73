// The stream service over Core Audio's sessions.
//
// Provides: per active endpoint of a flow, its IAudioSessionManager2 (held
// from the first listing on), the session enumerator, and per session that
// has not expired IAudioSessionControl2 (instance id, process id, display
// name, icon path, the system-sounds session), ISimpleAudioVolume and the
// session's IAudioMeterInformation; the name is the display name, else the
// executable's version description, else its file name; notices through an
// IAudioSessionNotification per manager and IAudioSessionEvents per session,
// registered from the calling thread, which is in COM's multithreaded
// apartment (StartAudioEndpoints).
// Moving: the process's persisted default endpoint for every role, through
// the audio policy config factory (audio_policy_config.h). A session keeps
// playing where it is until its application opens its stream again, so a
// session is listed on its process's persisted endpoint where that is active:
// the row shows where the user sent it and where it is about to play, and
// the old and the new session of one application are not listed apart.
// Cannot: moving where the factory cannot be had (Wine; CanMove is false);
// moving the system sounds. Indirect display names ("@file,-id", "@{package?
// ms-resource://...}") are read with SHLoadIndirectString; where that fails
// (Wine reads only "@file,-id") the executable names the session. Wine answers E_NOTIMPL for the
// session enumerator: then one line says so and no session is listed.
#include "platform/win32/audio_streams_com.h"

#include <atomic>
#include <cstdio>
#include <cwchar>
#include <map>
#include <set>
#include <mutex>
#include <utility>
#include <vector>

#include <shlwapi.h>

#include "platform/win32/audio_endpoints_com.h"
#include "platform/win32/audio_policy_config.h"
#include "platform/win32/process_executable.h"

namespace {

// The listener, shared with the COM objects that call it from the system's
// threads and may outlive the service.
struct ListenerSlot {
    std::mutex mutex;
    std::shared_ptr<AudioStreamListener> listener;

    std::shared_ptr<AudioStreamListener> Get() {
        std::lock_guard<std::mutex> lock(mutex);
        return listener;
    }
};

template <class Interface>
class Unknown : public Interface {
  public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (iid == __uuidof(IUnknown) || iid == __uuidof(Interface)) {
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
    virtual ~Unknown() = default;

  private:
    std::atomic<ULONG> references{1};
};

std::string InstanceId(IAudioSessionControl2* control) {
    LPWSTR text = nullptr;
    if (FAILED(control->GetSessionInstanceIdentifier(&text)) || text == nullptr) return {};
    std::string id = Utf8FromWide(text);
    CoTaskMemFree(text);
    return id;
}

class SessionEvents : public Unknown<IAudioSessionEvents> {
  public:
    SessionEvents(std::shared_ptr<ListenerSlot> to, std::string session)
        : slot(std::move(to)), id(std::move(session)) {}

    HRESULT STDMETHODCALLTYPE OnDisplayNameChanged(LPCWSTR, LPCGUID) override { return Changed(); }
    HRESULT STDMETHODCALLTYPE OnIconPathChanged(LPCWSTR, LPCGUID) override { return Changed(); }
    HRESULT STDMETHODCALLTYPE OnSimpleVolumeChanged(float, BOOL, LPCGUID) override {
        return Changed();
    }
    HRESULT STDMETHODCALLTYPE OnChannelVolumeChanged(DWORD, float*, DWORD, LPCGUID) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnGroupingParamChanged(LPCGUID, LPCGUID) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnStateChanged(AudioSessionState state) override {
        if (state == AudioSessionStateExpired) return Gone();
        return Changed();
    }
    HRESULT STDMETHODCALLTYPE OnSessionDisconnected(AudioSessionDisconnectReason) override {
        return Gone();
    }

  private:
    HRESULT Changed() {
        if (auto listener = slot->Get()) listener->OnStreamChanged(id);
        return S_OK;
    }
    HRESULT Gone() {
        if (auto listener = slot->Get()) listener->OnStreamRemoved(id);
        return S_OK;
    }
    std::shared_ptr<ListenerSlot> slot;
    std::string id;
};

class SessionCreated : public Unknown<IAudioSessionNotification> {
  public:
    explicit SessionCreated(std::shared_ptr<ListenerSlot> to) : slot(std::move(to)) {}
    HRESULT STDMETHODCALLTYPE OnSessionCreated(IAudioSessionControl* session) override {
        std::string id;
        IAudioSessionControl2* control = nullptr;
        if (session != nullptr &&
            SUCCEEDED(session->QueryInterface(__uuidof(IAudioSessionControl2),
                                              reinterpret_cast<void**>(&control)))) {
            id = InstanceId(control);
            control->Release();
        }
        if (auto listener = slot->Get()) listener->OnStreamAdded(id);
        return S_OK;
    }

  private:
    std::shared_ptr<ListenerSlot> slot;
};

// One session's readings and writes, each interface held with one reference.
class SessionHandle : public StreamHandle {
  public:
    SessionHandle(ISimpleAudioVolume* simpleVolume, IAudioMeterInformation* sessionMeter)
        : volume(simpleVolume), meter(sessionMeter) {}
    ~SessionHandle() override {
        if (volume != nullptr) volume->Release();
        if (meter != nullptr) meter->Release();
    }
    SessionHandle(const SessionHandle&) = delete;
    SessionHandle& operator=(const SessionHandle&) = delete;

    AudioResult ReadPeak(float& peak) override {
        return meter != nullptr ? meter->GetPeakValue(&peak) : E_POINTER;
    }
    AudioResult ReadVolume(float& level) override {
        return volume != nullptr ? volume->GetMasterVolume(&level) : E_POINTER;
    }
    AudioResult WriteVolume(float level) override {
        if (!(level >= 0.0f && level <= 1.0f)) return E_INVALIDARG;
        return volume != nullptr ? volume->SetMasterVolume(level, nullptr) : E_POINTER;
    }
    AudioResult ReadMute(bool& muted) override {
        if (volume == nullptr) return E_POINTER;
        BOOL value = FALSE;
        const HRESULT result = volume->GetMute(&value);
        if (SUCCEEDED(result)) muted = value != FALSE;
        return result;
    }
    AudioResult WriteMute(bool muted) override {
        return volume != nullptr ? volume->SetMute(muted ? TRUE : FALSE, nullptr) : E_POINTER;
    }

  private:
    ISimpleAudioVolume* volume;
    IAudioMeterInformation* meter;
};

std::string FileNameOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return Utf8FromWide(path.substr(slash == std::wstring::npos ? 0 : slash + 1).c_str());
}

// The FileDescription of the executable's version resource, in the first
// language of its translation table that gives one; US English in UTF-16
// last, as files that list no translation mostly hold that block.
std::string FileDescription(const std::wstring& path) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0) return {};
    std::vector<unsigned char> block(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data())) return {};
    struct Translation {
        WORD language;
        WORD codePage;
    };
    std::vector<Translation> translations;
    void* table = nullptr;
    UINT bytes = 0;
    if (VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &table, &bytes) &&
        table != nullptr) {
        const auto* first = static_cast<const Translation*>(table);
        translations.assign(first, first + bytes / sizeof(Translation));
    }
    translations.push_back({0x0409, 1200});
    for (const Translation& translation : translations) {
        wchar_t key[64];
        std::swprintf(key, 64, L"\\StringFileInfo\\%04x%04x\\FileDescription", translation.language,
                      translation.codePage);
        void* text = nullptr;
        UINT characters = 0;
        if (!VerQueryValueW(block.data(), key, &text, &characters) || text == nullptr) continue;
        // Bounded by the length the block gives, should a broken file end
        // it without a NUL.
        const auto* characterData = static_cast<const wchar_t*>(text);
        std::wstring description(characterData, wcsnlen(characterData, characters));
        const size_t start = description.find_first_not_of(L" \t");
        if (start == std::wstring::npos) continue;
        description = description.substr(start, description.find_last_not_of(L" \t") - start + 1);
        return Utf8FromWide(description.c_str());
    }
    return {};
}

// The text an indirect string ("@file,-id", "@{...}") stands for; empty
// where it cannot be read.
std::string IndirectText(const std::string& indirect) {
    const std::wstring source = WideFromUtf8(indirect);
    wchar_t text[512] = {};
    if (FAILED(SHLoadIndirectString(source.c_str(), text, 512, nullptr))) return {};
    return Utf8FromWide(text);
}

std::string TakeText(LPWSTR text) {
    if (text == nullptr) return {};
    std::string utf8 = Utf8FromWide(text);
    CoTaskMemFree(text);
    return utf8;
}

class CoreAudioStreams : public AudioStreams {
  public:
    CoreAudioStreams(IMMDeviceEnumerator* devices, const PolicyConfigActivation& activate)
        : enumerator(devices) {
        // The running build's interface first; the other where a build
        // between the two answers otherwise.
        const PolicyConfigIids iids = PolicyConfigIidsForThisBuild();
        for (const IID* iid : {iids.first, iids.second}) {
            void* factory = nullptr;
            if (SUCCEEDED(activate(*iid, &factory)) && factory != nullptr) {
                policy = static_cast<IAudioPolicyConfigFactory*>(factory);
                break;
            }
        }
    }
    ~CoreAudioStreams() override {
        StopListening();
        if (policy != nullptr) policy->Release();
        for (auto& [id, session] : sessions) {
            session.control->UnregisterAudioSessionNotification(session.events);
            session.events->Release();
            session.control->Release();
        }
        for (auto& [id, manager] : managers) {
            manager.manager->UnregisterSessionNotification(manager.created);
            manager.created->Release();
            manager.manager->Release();
        }
        if (enumerator != nullptr) enumerator->Release();
    }

    // E_NOTIMPL (Wine) or another failure of the first enumeration: the
    // sessions cannot be listed at all.
    HRESULT Probe() {
        IMMDevice* device = nullptr;
        if (FAILED(enumerator->GetDefaultAudioEndpoint(eRender, eConsole, &device))) return S_OK;
        IAudioSessionManager2* manager = nullptr;
        HRESULT result = device->Activate(__uuidof(IAudioSessionManager2), CLSCTX_INPROC_SERVER,
                                          nullptr, reinterpret_cast<void**>(&manager));
        device->Release();
        if (FAILED(result)) return result;
        IAudioSessionEnumerator* list = nullptr;
        result = manager->GetSessionEnumerator(&list);
        if (list != nullptr) list->Release();
        manager->Release();
        return result;
    }

    void Refuse() { refused = true; }

    std::vector<StreamListing> List(Flow flow) override {
        std::vector<StreamListing> listed;
        if (refused) return listed;
        IMMDeviceCollection* collection = nullptr;
        if (FAILED(enumerator->EnumAudioEndpoints(flow == Flow::playback ? eRender : eCapture,
                                                  DEVICE_STATE_ACTIVE, &collection))) {
            return listed;
        }
        UINT count = 0;
        collection->GetCount(&count);
        std::vector<std::pair<std::string, IMMDevice*>> devices;
        for (UINT i = 0; i < count; ++i) {
            IMMDevice* device = nullptr;
            if (FAILED(collection->Item(i, &device))) continue;
            LPWSTR wideId = nullptr;
            if (SUCCEEDED(device->GetId(&wideId))) {
                devices.emplace_back(TakeText(wideId), device);
            } else {
                device->Release();
            }
        }
        collection->Release();
        Listing listing{flow, {}, {}, listed};
        for (const auto& [endpointId, device] : devices) listing.active.push_back(endpointId);
        for (const auto& [endpointId, device] : devices) {
            if (IAudioSessionManager2* manager = ManagerFor(device, endpointId)) {
                ListSessions(manager, endpointId, listing);
            }
            device->Release();
        }
        // An expired session is let go of, with its registration.
        std::set<std::string> present;
        for (const StreamListing& stream : listed) present.insert(stream.id);
        for (auto it = sessions.begin(); it != sessions.end();) {
            if (it->second.flow != flow || present.count(it->first) != 0) {
                ++it;
                continue;
            }
            it->second.control->UnregisterAudioSessionNotification(it->second.events);
            it->second.events->Release();
            it->second.control->Release();
            it = sessions.erase(it);
        }
        return listed;
    }

    bool CanMove() const override { return policy != nullptr && !refused; }

    // Every role, so that the application's console, media and
    // communication streams all go; the first failure ends it.
    AudioResult Move(const std::string& streamId, const std::string& endpointId) override {
        if (policy == nullptr) return E_NOTIMPL;
        auto found = sessions.find(streamId);
        if (found == sessions.end() || found->second.processId == 0 || endpointId.empty()) {
            return E_INVALIDARG;
        }
        const EDataFlow flow = found->second.flow == Flow::playback ? eRender : eCapture;
        HSTRING device = nullptr;
        HRESULT result =
            NewRuntimeString(DeviceInterfacePath(WideFromUtf8(endpointId), flow), &device);
        for (ERole role : {eConsole, eMultimedia, eCommunications}) {
            if (FAILED(result)) break;
            result = policy->SetPersistedDefaultAudioEndpoint(found->second.processId, flow, role,
                                                              device);
        }
        DeleteRuntimeString(device);
        if (FAILED(result)) return result;
        // The system says nothing of it: the notice is the service's own.
        if (auto listener = slot->Get()) listener->OnStreamMoved(streamId, endpointId);
        return S_OK;
    }

    AudioResult Listen(std::shared_ptr<AudioStreamListener> listener) override {
        if (listener == nullptr) return E_INVALIDARG;
        std::lock_guard<std::mutex> lock(slot->mutex);
        slot->listener = std::move(listener);
        return S_OK;
    }

    void StopListening() override {
        std::shared_ptr<AudioStreamListener> dropped;
        std::lock_guard<std::mutex> lock(slot->mutex);
        dropped.swap(slot->listener);
    }

  private:
    struct Manager {
        IAudioSessionManager2* manager;
        SessionCreated* created;
    };
    struct Session {
        IAudioSessionControl* control;
        SessionEvents* events;
        uint64_t order;
        Flow flow;
        DWORD processId;
    };
    // One listing under way: the flow's active endpoints and the persisted
    // endpoint of each process asked so far.
    struct Listing {
        Flow flow;
        std::vector<std::string> active;
        std::map<DWORD, std::string> persisted;
        std::vector<StreamListing>& listed;
    };

    IAudioSessionManager2* ManagerFor(IMMDevice* device, const std::string& endpointId) {
        auto found = managers.find(endpointId);
        if (found != managers.end()) return found->second.manager;
        IAudioSessionManager2* manager = nullptr;
        if (FAILED(device->Activate(__uuidof(IAudioSessionManager2), CLSCTX_INPROC_SERVER, nullptr,
                                    reinterpret_cast<void**>(&manager)))) {
            return nullptr;
        }
        auto* created = new SessionCreated(slot);
        manager->RegisterSessionNotification(created);
        managers[endpointId] = {manager, created};
        return manager;
    }

    void ListSessions(IAudioSessionManager2* manager, const std::string& endpointId,
                      Listing& listing) {
        IAudioSessionEnumerator* list = nullptr;
        if (FAILED(manager->GetSessionEnumerator(&list))) return;
        int count = 0;
        list->GetCount(&count);
        for (int i = 0; i < count; ++i) {
            IAudioSessionControl* control = nullptr;
            if (FAILED(list->GetSession(i, &control))) continue;
            AudioSessionState state = AudioSessionStateInactive;
            if (SUCCEEDED(control->GetState(&state)) && state != AudioSessionStateExpired) {
                Describe(control, endpointId, listing);
            }
            control->Release();
        }
        list->Release();
    }

    void Describe(IAudioSessionControl* control, const std::string& endpointId, Listing& listing) {
        const Flow flow = listing.flow;
        IAudioSessionControl2* control2 = nullptr;
        if (FAILED(control->QueryInterface(__uuidof(IAudioSessionControl2),
                                           reinterpret_cast<void**>(&control2)))) {
            return;
        }
        StreamListing stream;
        stream.flow = flow;
        stream.endpointId = endpointId;
        stream.id = InstanceId(control2);
        DWORD processId = 0;
        if (SUCCEEDED(control2->GetProcessId(&processId))) stream.processId = processId;
        const bool systemSounds = control2->IsSystemSoundsSession() == S_OK;
        control2->Release();
        if (stream.id.empty()) return;

        LPWSTR text = nullptr;
        if (SUCCEEDED(control->GetDisplayName(&text))) stream.title = TakeText(text);
        text = nullptr;
        if (SUCCEEDED(control->GetIconPath(&text))) stream.icon = TakeText(text);
        std::string description;
        if (!systemSounds) {
            const std::wstring path = ProcessExecutable(stream.processId);
            if (!path.empty()) {
                stream.binary = FileNameOf(path);
                description = DescriptionOf(path);
            }
            if (stream.processId != 0) {
                stream.endpointId = PersistedEndpoint(stream.processId, endpointId, listing);
            }
        }
        // The display name may be an indirect string ("@%SystemRoot%\...,-202").
        if (!stream.title.empty() && stream.title[0] == '@') stream.title = TextOf(stream.title);
        const bool named = !stream.title.empty();
        stream.application = named                  ? stream.title
                             : systemSounds         ? "System sounds"
                             : !description.empty() ? description
                                                    : stream.binary;

        ISimpleAudioVolume* volume = nullptr;
        control->QueryInterface(__uuidof(ISimpleAudioVolume), reinterpret_cast<void**>(&volume));
        IAudioMeterInformation* meter = nullptr;
        control->QueryInterface(IID_IAudioMeterInformation, reinterpret_cast<void**>(&meter));
        stream.handle = std::make_shared<SessionHandle>(volume, meter);

        auto found = sessions.find(stream.id);
        if (found == sessions.end()) {
            auto* events = new SessionEvents(slot, stream.id);
            control->RegisterAudioSessionNotification(events);
            control->AddRef();
            found = sessions
                        .emplace(stream.id, Session{control, events, nextOrder++, flow,
                                                    static_cast<DWORD>(stream.processId)})
                        .first;
        }
        stream.order = found->second.order;
        listing.listed.push_back(std::move(stream));
    }

    // Read once per executable: the file is opened and its resources parsed.
    // Read once per string: each read loads the file that holds it.
    std::string TextOf(const std::string& indirect) {
        auto found = indirectTexts.find(indirect);
        if (found == indirectTexts.end()) {
            found = indirectTexts.emplace(indirect, IndirectText(indirect)).first;
        }
        return found->second;
    }

    std::string DescriptionOf(const std::wstring& path) {
        auto found = descriptions.find(path);
        if (found == descriptions.end()) {
            found = descriptions.emplace(path, FileDescription(path)).first;
        }
        return found->second;
    }

    // The endpoint the process was sent to, where that is one of the flow's
    // active endpoints (one that is gone leaves it playing where it is).
    std::string PersistedEndpoint(DWORD processId, const std::string& sessionEndpoint,
                                  Listing& listing) {
        if (policy == nullptr) return sessionEndpoint;
        auto found = listing.persisted.find(processId);
        if (found == listing.persisted.end()) {
            std::string endpoint;
            HSTRING device = nullptr;
            const EDataFlow flow = listing.flow == Flow::playback ? eRender : eCapture;
            if (SUCCEEDED(
                    policy->GetPersistedDefaultAudioEndpoint(processId, flow, eConsole, &device))) {
                const std::wstring id = EndpointIdOfPath(RuntimeStringText(device));
                for (const std::string& active : listing.active) {
                    if (!id.empty() && _wcsicmp(WideFromUtf8(active).c_str(), id.c_str()) == 0) {
                        endpoint = active;
                    }
                }
            }
            DeleteRuntimeString(device);
            found = listing.persisted.emplace(processId, endpoint).first;
        }
        return found->second.empty() ? sessionEndpoint : found->second;
    }

    IMMDeviceEnumerator* enumerator;
    IAudioPolicyConfigFactory* policy = nullptr;
    std::map<std::wstring, std::string> descriptions;  // executable path -> its description
    std::map<std::string, std::string> indirectTexts;  // "@file,-id" -> its text, or empty
    bool refused = false;
    std::shared_ptr<ListenerSlot> slot = std::make_shared<ListenerSlot>();
    std::map<std::string, Manager> managers;
    std::map<std::string, Session> sessions;
    uint64_t nextOrder = 0;
};

}  // namespace

std::unique_ptr<AudioStreams> AudioStreamsOver(IMMDeviceEnumerator* enumerator,
                                               std::string* refusal,
                                               const PolicyConfigActivation& activate) {
    auto streams = std::make_unique<CoreAudioStreams>(enumerator, activate);
    const HRESULT probe = streams->Probe();
    if (FAILED(probe)) {
        char line[160];
        std::snprintf(line, sizeof(line),
                      "The system cannot list the applications' sound (session enumerator: "
                      "%08X); no application rows are shown.",
                      static_cast<unsigned>(probe));
        *refusal = line;
        streams->Refuse();
    }
    return streams;
}

AudioStreamsStart StartAudioStreams() {
    AudioStreamsStart start;
    IMMDeviceEnumerator* enumerator = nullptr;
    start.create = CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_IMMDeviceEnumerator, reinterpret_cast<void**>(&enumerator));
    if (FAILED(start.create)) return start;
    start.streams = AudioStreamsOver(enumerator, &start.refusal, ActivateAudioPolicyConfig);
    return start;
}
