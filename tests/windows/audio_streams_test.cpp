// The Windows stream service over a Core Audio double of endpoints with
// sessions: what Wine's Core Audio cannot do (it answers E_NOTIMPL for the
// session enumerator), the names a session may give, its notices, and that
// the service lets go of everything it held and registered.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/audio_endpoints_com.h"
#include "platform/win32/audio_streams_com.h"

namespace {

int alive = 0;  // double objects not yet released for good

template <class... Interfaces>
class Object : public Interfaces... {
  public:
    Object() { ++alive; }
    virtual ~Object() { --alive; }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        *object = nullptr;
        ((iid == __uuidof(Interfaces) ? (*object = static_cast<Interfaces*>(this), 0) : 0), ...);
        if (*object == nullptr) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references;
        if (left == 0) delete this;
        return left;
    }

  private:
    ULONG references = 1;
};

LPWSTR CoText(const std::wstring& text) {
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    wcscpy(copy, text.c_str());
    return copy;
}

struct SessionData {
    std::wstring instance;
    std::wstring displayName;
    DWORD processId = 0;
    bool systemSounds = false;
    AudioSessionState state = AudioSessionStateActive;
    float volume = 1.0f;
    BOOL muted = FALSE;
    float peak = 0.25f;
    IAudioSessionEvents* events = nullptr;  // as registered
};

class Session : public Object<IAudioSessionControl2, ISimpleAudioVolume, IAudioMeterInformation> {
  public:
    explicit Session(SessionData& of) : data(of) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (iid == __uuidof(IAudioSessionControl)) {
            *object = static_cast<IAudioSessionControl*>(static_cast<IAudioSessionControl2*>(this));
            AddRef();
            return S_OK;
        }
        if (iid == IID_IAudioMeterInformation) {
            *object = static_cast<IAudioMeterInformation*>(this);
            AddRef();
            return S_OK;
        }
        return Object::QueryInterface(iid, object);
    }
    // IAudioSessionControl
    HRESULT STDMETHODCALLTYPE GetState(AudioSessionState* state) override {
        *state = data.state;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDisplayName(LPWSTR* name) override {
        *name = CoText(data.displayName);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetDisplayName(LPCWSTR, LPCGUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIconPath(LPWSTR* path) override {
        *path = CoText(L"C:\\player.exe,0");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetIconPath(LPCWSTR, LPCGUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetGroupingParam(GUID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetGroupingParam(LPCGUID, LPCGUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE
    RegisterAudioSessionNotification(IAudioSessionEvents* events) override {
        events->AddRef();
        data.events = events;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE
    UnregisterAudioSessionNotification(IAudioSessionEvents* events) override {
        if (events != data.events) return E_INVALIDARG;
        std::exchange(data.events, nullptr)->Release();
        return S_OK;
    }
    // IAudioSessionControl2
    HRESULT STDMETHODCALLTYPE GetSessionIdentifier(LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSessionInstanceIdentifier(LPWSTR* id) override {
        *id = CoText(data.instance);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetProcessId(DWORD* id) override {
        *id = data.processId;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsSystemSoundsSession() override {
        return data.systemSounds ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE SetDuckingPreference(BOOL) override { return E_NOTIMPL; }
    // ISimpleAudioVolume
    HRESULT STDMETHODCALLTYPE SetMasterVolume(float level, LPCGUID) override {
        data.volume = level;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetMasterVolume(float* level) override {
        *level = data.volume;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetMute(BOOL muted, LPCGUID) override {
        data.muted = muted;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetMute(BOOL* muted) override {
        *muted = data.muted;
        return S_OK;
    }
    // IAudioMeterInformation
    HRESULT STDMETHODCALLTYPE GetPeakValue(float* peak) override {
        *peak = data.peak;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetMeteringChannelCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetChannelsPeakValues(UINT32, float*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryHardwareSupport(DWORD*) override { return E_NOTIMPL; }

  private:
    SessionData& data;
};

struct EndpointData {
    std::wstring id;
    std::vector<SessionData> sessions;
    HRESULT enumerate = S_OK;  // what GetSessionEnumerator answers
    IAudioSessionNotification* created = nullptr;
};

class Sessions : public Object<IAudioSessionEnumerator> {
  public:
    explicit Sessions(EndpointData& of) : data(of) {}
    HRESULT STDMETHODCALLTYPE GetCount(int* count) override {
        *count = static_cast<int>(data.sessions.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetSession(int index, IAudioSessionControl** session) override {
        *session = static_cast<IAudioSessionControl2*>(new Session(data.sessions[index]));
        return S_OK;
    }

  private:
    EndpointData& data;
};

class Manager : public Object<IAudioSessionManager2> {
  public:
    explicit Manager(EndpointData& of) : data(of) {}
    HRESULT STDMETHODCALLTYPE GetAudioSessionControl(LPCGUID, DWORD,
                                                     IAudioSessionControl**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetSimpleAudioVolume(LPCGUID, DWORD, ISimpleAudioVolume**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetSessionEnumerator(IAudioSessionEnumerator** list) override {
        *list = nullptr;
        if (FAILED(data.enumerate)) return data.enumerate;
        *list = new Sessions(data);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RegisterSessionNotification(IAudioSessionNotification* n) override {
        n->AddRef();
        data.created = n;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UnregisterSessionNotification(IAudioSessionNotification* n) override {
        if (n != data.created) return E_INVALIDARG;
        std::exchange(data.created, nullptr)->Release();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RegisterDuckNotification(LPCWSTR,
                                                       IAudioVolumeDuckNotification*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE UnregisterDuckNotification(IAudioVolumeDuckNotification*) override {
        return E_NOTIMPL;
    }

  private:
    EndpointData& data;
};

class Device : public Object<IMMDevice> {
  public:
    explicit Device(EndpointData& of) : data(of) {}
    HRESULT STDMETHODCALLTYPE Activate(REFIID iid, DWORD, PROPVARIANT*, void** object) override {
        if (iid != __uuidof(IAudioSessionManager2)) return E_NOINTERFACE;
        *object = static_cast<IAudioSessionManager2*>(new Manager(data));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OpenPropertyStore(DWORD, IPropertyStore**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetId(LPWSTR* id) override {
        *id = CoText(data.id);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetState(DWORD* state) override {
        *state = DEVICE_STATE_ACTIVE;
        return S_OK;
    }

  private:
    EndpointData& data;
};

class Collection : public Object<IMMDeviceCollection> {
  public:
    explicit Collection(std::vector<EndpointData>& of) : data(of) {}
    HRESULT STDMETHODCALLTYPE GetCount(UINT* count) override {
        *count = static_cast<UINT>(data.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Item(UINT index, IMMDevice** device) override {
        *device = new Device(data[index]);
        return S_OK;
    }

  private:
    std::vector<EndpointData>& data;
};

class Enumerator : public Object<IMMDeviceEnumerator> {
  public:
    explicit Enumerator(std::vector<EndpointData>& of) : render(of) {}
    HRESULT STDMETHODCALLTYPE EnumAudioEndpoints(EDataFlow flow, DWORD,
                                                 IMMDeviceCollection** list) override {
        *list = new Collection(flow == eRender ? render : capture);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDefaultAudioEndpoint(EDataFlow, ERole,
                                                      IMMDevice** device) override {
        if (render.empty()) return E_NOTFOUND;
        *device = new Device(render[0]);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDevice(LPCWSTR, IMMDevice**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE
    RegisterEndpointNotificationCallback(IMMNotificationClient*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE
    UnregisterEndpointNotificationCallback(IMMNotificationClient*) override {
        return E_NOTIMPL;
    }

  private:
    std::vector<EndpointData>& render;
    std::vector<EndpointData> capture;
};

struct Notices : AudioStreamListener {
    std::vector<std::string> seen;
    void OnStreamAdded(const std::string& id) override { seen.push_back("added " + id); }
    void OnStreamRemoved(const std::string& id) override { seen.push_back("removed " + id); }
    void OnStreamMoved(const std::string& id, const std::string&) override {
        seen.push_back("moved " + id);
    }
    void OnStreamChanged(const std::string& id) override { seen.push_back("changed " + id); }
};

class WindowsStreams : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        alive = 0;
    }
    void TearDown() override {
        EXPECT_EQ(alive, 0) << "objects the service did not release";
        CoUninitialize();
    }
    std::unique_ptr<AudioStreams> Start(std::string* refusal) {
        return AudioStreamsOver(new Enumerator(endpoints), refusal);
    }
    std::vector<EndpointData> endpoints;
};

TEST_F(WindowsStreams, ASystemWithoutTheSessionEnumeratorSaysSoOnceAndListsNothing) {
    endpoints.push_back({L"{speakers}", {{L"one", L"Player"}}, E_NOTIMPL});
    std::string refusal;
    {
        std::unique_ptr<AudioStreams> streams = Start(&refusal);
        EXPECT_EQ(refusal,
                  "The system cannot list the applications' sound (session enumerator: "
                  "80004001); no application rows are shown.");
        EXPECT_TRUE(streams->List(Flow::playback).empty());
        EXPECT_FALSE(streams->CanMove());
    }
}

TEST_F(WindowsStreams, ListsTheLiveSessionsOfEachEndpointWithTheirNames) {
    const DWORD self = GetCurrentProcessId();
    endpoints.push_back({L"{speakers}",
                         {{L"player", L"Music Player", 42},
                          {L"system", L"@%SystemRoot%\\System32\\AudioSrv.Dll,-202", 0, true},
                          {L"unnamed", L"", self},
                          {L"ended", L"Gone", 7, false, AudioSessionStateExpired}}});
    endpoints.push_back({L"{headphones}", {{L"radio", L"Радио 📻", 43}}});
    std::string refusal;
    std::unique_ptr<AudioStreams> streams = Start(&refusal);
    EXPECT_TRUE(refusal.empty());
    std::vector<std::string> shown;
    for (const StreamListing& stream : streams->List(Flow::playback)) {
        shown.push_back(stream.endpointId + " " + stream.id + " " + stream.application + " " +
                        std::to_string(stream.processId) + " " + stream.icon);
    }
    const std::string binary = shown.size() > 2 ? shown[2].substr(19) : "";
    EXPECT_EQ(shown, (std::vector<std::string>{"{speakers} player Music Player 42 C:\\player.exe,0",
                                               "{speakers} system System sounds 0 C:\\player.exe,0",
                                               "{speakers} unnamed " + binary,
                                               "{headphones} radio Радио 📻 43 C:\\player.exe,0"}));
    // No name of its own: the executable's file name.
    EXPECT_NE(binary.find("windows_stream_tests.exe " + std::to_string(self)), std::string::npos)
        << binary;
    EXPECT_TRUE(streams->List(Flow::recording).empty());
}

TEST_F(WindowsStreams, ReadingsAndWritesGoToTheSession) {
    endpoints.push_back({L"{speakers}", {{L"player", L"Music Player", 42}}});
    std::string refusal;
    std::unique_ptr<AudioStreams> streams = Start(&refusal);
    std::vector<StreamListing> listed = streams->List(Flow::playback);
    ASSERT_EQ(listed.size(), 1u);
    StreamHandle& handle = *listed[0].handle;
    float value = 0.0f;
    EXPECT_EQ(handle.ReadPeak(value), S_OK);
    EXPECT_EQ(value, 0.25f);
    EXPECT_EQ(handle.WriteVolume(0.5f), S_OK);
    EXPECT_EQ(endpoints[0].sessions[0].volume, 0.5f);
    EXPECT_EQ(handle.WriteVolume(1.5f), E_INVALIDARG);
    EXPECT_EQ(handle.WriteMute(true), S_OK);
    bool muted = false;
    EXPECT_EQ(handle.ReadMute(muted), S_OK);
    EXPECT_TRUE(muted);
    EXPECT_EQ(streams->Move(listed[0].id, "{headphones}"), E_NOTIMPL);
}

TEST_F(WindowsStreams, SessionNoticesReachTheListenerUntilItStops) {
    endpoints.push_back({L"{speakers}", {{L"player", L"Music Player", 42}}});
    std::string refusal;
    std::unique_ptr<AudioStreams> streams = Start(&refusal);
    auto notices = std::make_shared<Notices>();
    ASSERT_EQ(streams->Listen(notices), S_OK);
    ASSERT_EQ(streams->List(Flow::playback).size(), 1u);
    ASSERT_NE(endpoints[0].created, nullptr);
    ASSERT_NE(endpoints[0].sessions[0].events, nullptr);

    SessionData newcomer{L"newcomer", L"Browser", 44};
    auto* created = static_cast<IAudioSessionControl2*>(new Session(newcomer));
    endpoints[0].created->OnSessionCreated(created);
    created->Release();
    endpoints[0].sessions[0].events->OnSimpleVolumeChanged(0.5f, FALSE, nullptr);
    endpoints[0].sessions[0].events->OnStateChanged(AudioSessionStateExpired);
    EXPECT_EQ(notices->seen,
              (std::vector<std::string>{"added newcomer", "changed player", "removed player"}));

    // Expired, it is let go of with its registration at the next listing.
    endpoints[0].sessions[0].state = AudioSessionStateExpired;
    EXPECT_TRUE(streams->List(Flow::playback).empty());
    EXPECT_EQ(endpoints[0].sessions[0].events, nullptr);

    streams->StopListening();
    notices->seen.clear();
    endpoints[0].created->OnSessionCreated(nullptr);
    EXPECT_TRUE(notices->seen.empty());
    streams.reset();
    EXPECT_EQ(endpoints[0].created, nullptr);
}

}  // namespace
