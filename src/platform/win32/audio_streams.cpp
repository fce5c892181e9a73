// The stream service over Core Audio's sessions.
//
// Provides: per active endpoint of a flow, its IAudioSessionManager2 (held
// from the first listing on), the session enumerator, and per session that
// has not expired IAudioSessionControl2 (instance id, process id, display
// name, icon path, the system-sounds session), ISimpleAudioVolume and the
// session's IAudioMeterInformation; the name is the display name, else the
// executable's file name; notices through an IAudioSessionNotification per
// manager and IAudioSessionEvents per session, registered from the calling
// thread, which is in COM's multithreaded apartment (StartAudioEndpoints).
// Cannot: moving a session (CanMove is false: the system's persisted
// per-application default is not reached here); the executable's version
// description and icon (the icon path alone). Wine answers E_NOTIMPL for the
// session enumerator: then one line says so and no session is listed.
#include "platform/win32/audio_streams_com.h"

#include <atomic>
#include <cstdio>
#include <map>
#include <set>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/win32/audio_endpoints_com.h"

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

// The executable's file name, without its folder.
std::string ExecutableName(DWORD processId) {
    if (processId == 0) return {};
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (process == nullptr) return {};
    wchar_t path[MAX_PATH];
    DWORD size = MAX_PATH;
    std::string name;
    if (QueryFullProcessImageNameW(process, 0, path, &size)) {
        std::wstring full(path, size);
        const size_t slash = full.find_last_of(L"\\/");
        name = Utf8FromWide(full.substr(slash == std::wstring::npos ? 0 : slash + 1).c_str());
    }
    CloseHandle(process);
    return name;
}

std::string TakeText(LPWSTR text) {
    if (text == nullptr) return {};
    std::string utf8 = Utf8FromWide(text);
    CoTaskMemFree(text);
    return utf8;
}

class CoreAudioStreams : public AudioStreams {
  public:
    explicit CoreAudioStreams(IMMDeviceEnumerator* devices) : enumerator(devices) {}
    ~CoreAudioStreams() override {
        StopListening();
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
        for (UINT i = 0; i < count; ++i) {
            IMMDevice* device = nullptr;
            if (FAILED(collection->Item(i, &device))) continue;
            LPWSTR wideId = nullptr;
            if (SUCCEEDED(device->GetId(&wideId))) {
                const std::string endpointId = TakeText(wideId);
                if (IAudioSessionManager2* manager = ManagerFor(device, endpointId)) {
                    ListSessions(manager, endpointId, flow, listed);
                }
            }
            device->Release();
        }
        collection->Release();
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

    bool CanMove() const override { return false; }
    AudioResult Move(const std::string&, const std::string&) override { return E_NOTIMPL; }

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

    void ListSessions(IAudioSessionManager2* manager, const std::string& endpointId, Flow flow,
                      std::vector<StreamListing>& listed) {
        IAudioSessionEnumerator* list = nullptr;
        if (FAILED(manager->GetSessionEnumerator(&list))) return;
        int count = 0;
        list->GetCount(&count);
        for (int i = 0; i < count; ++i) {
            IAudioSessionControl* control = nullptr;
            if (FAILED(list->GetSession(i, &control))) continue;
            AudioSessionState state = AudioSessionStateInactive;
            if (SUCCEEDED(control->GetState(&state)) && state != AudioSessionStateExpired) {
                Describe(control, endpointId, flow, listed);
            }
            control->Release();
        }
        list->Release();
    }

    void Describe(IAudioSessionControl* control, const std::string& endpointId, Flow flow,
                  std::vector<StreamListing>& listed) {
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
        stream.binary = systemSounds ? std::string() : ExecutableName(stream.processId);
        // The display name may be an indirect string ("@%SystemRoot%\...,-202").
        const bool named = !stream.title.empty() && stream.title[0] != '@';
        stream.application = named ? stream.title : systemSounds ? "System sounds" : stream.binary;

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
            found = sessions.emplace(stream.id, Session{control, events, nextOrder++, flow}).first;
        }
        stream.order = found->second.order;
        listed.push_back(std::move(stream));
    }

    IMMDeviceEnumerator* enumerator;
    bool refused = false;
    std::shared_ptr<ListenerSlot> slot = std::make_shared<ListenerSlot>();
    std::map<std::string, Manager> managers;
    std::map<std::string, Session> sessions;
    uint64_t nextOrder = 0;
};

}  // namespace

std::unique_ptr<AudioStreams> AudioStreamsOver(IMMDeviceEnumerator* enumerator,
                                               std::string* refusal) {
    auto streams = std::make_unique<CoreAudioStreams>(enumerator);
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
    start.streams = AudioStreamsOver(enumerator, &start.refusal);
    return start;
}
