// The Windows stream service over a Core Audio double of endpoints with
// sessions: what Wine's Core Audio cannot do (it answers E_NOTIMPL for the
// session enumerator), the names a session may give (its own, its
// executable's description, its file name), its notices, moving through a
// double of the audio policy config factory (which Wine lacks), and that the
// service lets go of everything it held and registered.
#include <gtest/gtest.h>

#include <cstdio>
#include <cwctype>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/audio_endpoints_com.h"
#include "platform/win32/audio_streams_com.h"
#include "running_program.h"

namespace {

// Runs the stream service against COM doubles whose state lives in plain structs owned by the
// test. A listing goes from the enumerator through collection, device and session manager to the
// sessions; each step makes a new object that refers to its EndpointData or SessionData, so
// volumes, registrations and states last beyond the objects. Moves go to a policy factory double
// that records and remembers them. Constructors and destructors keep this count, which TearDown
// expects to be back at zero. The structs therefore have to outlive the service, and their vectors
// must not change while it runs.
int alive = 0;  // double objects not yet released for good

// The IUnknown part for a double of one or several interfaces, with a single count for all of
// them.
template <class... Interfaces>
class Object : public Interfaces... {
  public:
    Object() { ++alive; }
    virtual ~Object() { --alive; }
    // Compares the id with each listed interface and, on a match, stores the pointer cast to that
    // interface, since the bases of one object lie at different addresses. The zeros merely give
    // both branches one type. Interfaces that the listed ones derive from, IUnknown among them,
    // are not matched.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        *object = nullptr;
        ((iid == __uuidof(Interfaces) ? (*object = static_cast<Interfaces*>(this), 0) : 0), ...);
        if (*object == nullptr) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override {
        // Read into a local, as the count is gone once the object is deleted.
        const ULONG left = --references;
        if (left == 0) delete this;
        return left;
    }

  private:
    // The maker's reference, which passes to the receiver of the object without another AddRef.
    ULONG references = 1;
};

// Copies a text, terminator included, into memory from the COM allocator. That is the form in
// which the string getters here give out their results, and the caller frees it.
LPWSTR CoText(const std::wstring& text) {
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    wcscpy(copy, text.c_str());
    return copy;
}

// What stays of a session between the short-lived Session objects made for it. Tests fill it by
// position, as in {L"ended", L"Gone", 7, false, AudioSessionStateExpired}, so changing the order
// of the fields would change their meaning there.
struct SessionData {
    std::wstring instance;
    std::wstring displayName;
    DWORD processId = 0;
    bool systemSounds = false;
    AudioSessionState state = AudioSessionStateActive;
    float volume = 1.0f;
    BOOL muted = FALSE;
    float peak = 0.25f;
    // Carries a reference while it is set. A test calls through it to play the part of the system,
    // and null shows that the service has unregistered.
    IAudioSessionEvents* events = nullptr;  // as registered
};

// One object with control, volume and meter, as the service queries one from the other. It holds
// no state of its own, so two objects for the same data see each other's writes.
class Session : public Object<IAudioSessionControl2, ISimpleAudioVolume, IAudioMeterInformation> {
  public:
    explicit Session(SessionData& of) : data(of) {}
    // Adds what the general search does not cover: IAudioSessionControl is a base of the listed
    // IAudioSessionControl2 and needs its own branch.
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
    // The same path for every session, so that a listing can be compared as text.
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
        // There is one slot per session, shared by the Session objects made for it, so the
        // registration can be undone through a different object from the one it was made on.
        data.events = events;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE
    UnregisterAudioSessionNotification(IAudioSessionEvents* events) override {
        // A pointer other than the registered one is refused, and the registration stays.
        if (events != data.events) return E_INVALIDARG;
        // Empties the slot first and releases afterwards, so the slot never names an object that
        // may be gone.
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
        // Both answers are success codes, so the caller has to compare with S_OK; SUCCEEDED would
        // take every session for the system sounds.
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

// One endpoint with its sessions, also filled by position: id, sessions, then the code for the
// enumerator.
struct EndpointData {
    std::wstring id;
    // Sessions refer to the elements, so adding one while the service holds some could move them
    // away.
    std::vector<SessionData> sessions;
    HRESULT enumerate = S_OK;  // what GetSessionEnumerator answers
    // The registered receiver of new sessions, with a reference held. Tests call it to announce
    // one.
    IAudioSessionNotification* created = nullptr;
};

// Walks the endpoint's sessions in their order, expired ones included; leaving those out is up to
// the service.
class Sessions : public Object<IAudioSessionEnumerator> {
  public:
    explicit Sessions(EndpointData& of) : data(of) {}
    HRESULT STDMETHODCALLTYPE GetCount(int* count) override {
        *count = static_cast<int>(data.sessions.size());
        return S_OK;
    }
    // The index has to be below GetCount. Every call makes a new Session over the same data, and
    // its first reference goes to the caller.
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
    // Nulls the result before anything can fail, so a refusal leaves no stale pointer behind.
    HRESULT STDMETHODCALLTYPE GetSessionEnumerator(IAudioSessionEnumerator** list) override {
        *list = nullptr;
        if (FAILED(data.enumerate)) return data.enumerate;
        *list = new Sessions(data);
        return S_OK;
    }
    // Stored with the endpoint and not in the manager, so it can be undone through any manager of
    // the same endpoint.
    HRESULT STDMETHODCALLTYPE RegisterSessionNotification(IAudioSessionNotification* n) override {
        n->AddRef();
        data.created = n;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UnregisterSessionNotification(IAudioSessionNotification* n) override {
        if (n != data.created) return E_INVALIDARG;
        // Cleared before the release, as with a session's events.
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

// Offers the session manager and nothing else: no property store, and a state that is always
// active.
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

// Lists the endpoints of one flow in the order the test gave them, without regard to state.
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

// Chooses between the test's outputs and inputs. It refers to the vectors themselves, so endpoints
// added after it was made are found as well.
class Enumerator : public Object<IMMDeviceEnumerator> {
  public:
    Enumerator(std::vector<EndpointData>& outputs, std::vector<EndpointData>& inputs)
        : render(outputs), capture(inputs) {}
    // Anything but eRender is answered with the inputs.
    HRESULT STDMETHODCALLTYPE EnumAudioEndpoints(EDataFlow flow, DWORD,
                                                 IMMDeviceCollection** list) override {
        *list = new Collection(flow == eRender ? render : capture);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDefaultAudioEndpoint(EDataFlow, ERole,
                                                      IMMDevice** device) override {
        // The first output stands as the default for every flow and role, so with no outputs there
        // is no default at all, even if inputs exist.
        if (render.empty()) return E_NOTFOUND;
        *device = new Device(render[0]);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDevice(LPCWSTR, IMMDevice**) override { return E_NOTIMPL; }
    // Endpoint notices cannot be had from this double, and the tests still expect Listen to answer
    // S_OK: they are about sessions.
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
    std::vector<EndpointData>& capture;
};

// The audio policy config factory as the service uses it: what it was told
// and what it remembers per process and flow (for the console role).
struct PolicyData {
    // Lets a test play either form of the factory by its id; null means a system that has neither.
    const IID* answers = &IID_AudioPolicyConfigFactory;  // the one interface it has
    // With a failure here a Set is recorded but not remembered.
    HRESULT set = S_OK;                                  // what each Set answers
    // An entry such as "42 0 1 ..." reads as process 42, eRender, eMultimedia, followed by the
    // device path.
    std::vector<std::wstring> sets;                      // "process flow role device"
    // Keyed by process and flow, so one process can have an output and an input at once. A test
    // may fill it beforehand to stand for an earlier move.
    std::map<std::pair<UINT, EDataFlow>, std::wstring> persisted;
};

// Counts itself in alive like the other doubles, so a factory the service failed to release is
// noticed in TearDown.
class PolicyFactory : public IAudioPolicyConfigFactory {
  public:
    explicit PolicyFactory(PolicyData& of) : data(of) { ++alive; }
    virtual ~PolicyFactory() { --alive; }
    // Hands out nothing: which interface the caller gets is decided when the factory is activated.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references;
        if (left == 0) delete this;
        return left;
    }
    // The three methods of IInspectable, the base of Windows Runtime interfaces; they are present
    // to complete the class.
    HRESULT STDMETHODCALLTYPE GetIids(ULONG*, IID**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetRuntimeClassName(HSTRING*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTrustLevel(int*) override { return E_NOTIMPL; }
    // Placeholders that fail, so a call meant for another method leaves neither an entry in sets
    // nor a remembered device.
    HRESULT STDMETHODCALLTYPE Unused1() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unused2() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unused3() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unused4() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unused5() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unused6() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unused7() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unused8() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unused9() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unused10() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unused11() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unused12() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unused13() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unused14() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unused15() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unused16() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unused17() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unused18() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unused19() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetPersistedDefaultAudioEndpoint(UINT process, EDataFlow flow,
                                                               ERole role,
                                                               HSTRING device) override {
        // Noted before the result is decided, so a test can count the attempts even when they are
        // refused.
        data.sets.push_back(std::to_wstring(process) + L" " + std::to_wstring(flow) + L" " +
                            std::to_wstring(role) + L" " + RuntimeStringText(device));
        if (FAILED(data.set)) return data.set;
        // Later calls for the same process and flow replace the entry. The other two roles succeed
        // without being stored.
        if (role == eConsole) data.persisted[{process, flow}] = RuntimeStringText(device);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPersistedDefaultAudioEndpoint(UINT process, EDataFlow flow,
                                                               ERole role,
                                                               HSTRING* device) override {
        *device = nullptr;
        auto found = data.persisted.find({process, flow});
        // Having nothing stored is a success with a null string, not an error; roles other than
        // console get the same answer even after a move.
        if (role != eConsole || found == data.persisted.end()) return S_OK;
        // Makes a new string that the caller owns and has to delete.
        return NewRuntimeString(found->second, device);
    }
    HRESULT STDMETHODCALLTYPE ClearAllPersistedApplicationDefaultEndpoints() override {
        return E_NOTIMPL;
    }

  private:
    PolicyData& data;
    ULONG references = 1;
};

// Turns the test's policy data into the activation function the service is given. It keeps a
// reference, so the data has to live as long as the function may be called; each success makes a
// new factory over the same data.
PolicyConfigActivation ActivationOf(PolicyData& policy) {
    return [&policy](REFIID iid, void** factory) -> HRESULT {
        *factory = nullptr;
        // Compares with the single id on offer, so a service that asks for one interface after the
        // other succeeds at just one of them.
        if (policy.answers == nullptr || iid != *policy.answers) return E_NOINTERFACE;
        *factory = static_cast<IAudioPolicyConfigFactory*>(new PolicyFactory(policy));
        return S_OK;
    };
}

// Writes notices down as short texts, so that their order and number can be compared in one go.
struct Notices : AudioStreamListener {
    std::vector<std::string> seen;
    void OnStreamAdded(const std::string& id) override { seen.push_back("added " + id); }
    void OnStreamRemoved(const std::string& id) override { seen.push_back("removed " + id); }
    // The second argument, the target endpoint, is not kept; tests check the place through a
    // listing.
    void OnStreamMoved(const std::string& id, const std::string&) override {
        seen.push_back("moved " + id);
    }
    void OnStreamChanged(const std::string& id) override { seen.push_back("changed " + id); }
};

// Sets up COM for each test and checks for leaks after it. The service is a local of the test, so
// it is gone before TearDown counts.
class WindowsStreams : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        // Starts from zero so that a leak in one test is not also blamed on those after it.
        alive = 0;
    }
    void TearDown() override {
        EXPECT_EQ(alive, 0) << "objects the service did not release";
        // Comes last, after the objects have been counted, and pairs with the initialization in
        // SetUp.
        CoUninitialize();
    }
    // Over Wine's own factory, which is none.
    std::unique_ptr<AudioStreams> Start(std::string* refusal) {
        // The enumerator's first reference goes to the service. The fixture keeps none, so a
        // missing release would show in alive.
        return AudioStreamsOver(new Enumerator(endpoints, inputs), refusal,
                                ActivateAudioPolicyConfig);
    }
    // For tests about moving: the double takes the place of the system's factory, and a refusal
    // text is dropped.
    std::unique_ptr<AudioStreams> StartWith(PolicyData& policy) {
        std::string refusal;
        return AudioStreamsOver(new Enumerator(endpoints, inputs), &refusal, ActivationOf(policy));
    }
    // Members of the fixture, so they outlive the service and the objects that refer to them.
    std::vector<EndpointData> endpoints;
    std::vector<EndpointData> inputs;
};

TEST_F(WindowsStreams, ASystemWithoutTheSessionEnumeratorSaysSoOnceAndListsNothing) {
    // The third value is the endpoint's answer for its session enumerator. E_NOTIMPL is 80004001
    // in hexadecimal, the number expected in the refusal.
    endpoints.push_back({L"{speakers}", {{L"one", L"Player"}}, E_NOTIMPL});
    std::string refusal;
    {
        std::unique_ptr<AudioStreams> streams = Start(&refusal);
        EXPECT_EQ(refusal,
                  "The system cannot list the applications' sound (session enumerator: "
                  "80004001); no application rows are shown.");
        // The session "Player" exists in the data but cannot be reached without an enumerator; the
        // service has to give an empty list and go on working.
        EXPECT_TRUE(streams->List(Flow::playback).empty());
        EXPECT_FALSE(streams->CanMove());
    }
}

TEST_F(WindowsStreams, ListsTheLiveSessionsOfEachEndpointWithTheirNames) {
    // The test's own process is one whose executable name is known in advance, which the unnamed
    // session needs.
    const DWORD self = GetCurrentProcessId();
    // One session for each rule: a name of its own, the system sounds, no name, and an expired
    // session that must not be listed.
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
    // Skips "{speakers} unnamed ", which is 19 characters long, to get the part that varies from
    // run to run. The size check keeps a shorter list from being indexed out of range, so it fails
    // in the comparison instead.
    const std::string binary = shown.size() > 2 ? shown[2].substr(19) : "";
    // Rows follow the endpoints' order and, within one, that of its sessions. The system's
    // indirect name has become "System sounds". For the third row this line checks just the
    // prefix; the rest is checked below.
    EXPECT_EQ(shown, (std::vector<std::string>{"{speakers} player Music Player 42 C:\\player.exe,0",
                                               "{speakers} system System sounds 0 C:\\player.exe,0",
                                               "{speakers} unnamed " + binary,
                                               "{headphones} radio Радио 📻 43 C:\\player.exe,0"}));
    // No name of its own: the executable's file name.
    EXPECT_NE(binary.find("windows_stream_tests.exe " + std::to_string(self)), std::string::npos)
        << binary;
    // There are no inputs, and the playback sessions must not turn up under the other flow.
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
    // Read from the test's data directly, which proves that the write reached the session and not
    // merely the handle.
    EXPECT_EQ(endpoints[0].sessions[0].volume, 0.5f);
    // Above full level. The double would have taken it, so the service has to refuse it first.
    EXPECT_EQ(handle.WriteVolume(1.5f), E_INVALIDARG);
    EXPECT_EQ(handle.WriteMute(true), S_OK);
    bool muted = false;
    EXPECT_EQ(handle.ReadMute(muted), S_OK);
    EXPECT_TRUE(muted);
    // Without a policy factory moving is not available, whatever the stream or target.
    EXPECT_EQ(streams->Move(listed[0].id, "{headphones}"), E_NOTIMPL);
}

TEST_F(WindowsStreams, SessionNoticesReachTheListenerUntilItStops) {
    endpoints.push_back({L"{speakers}", {{L"player", L"Music Player", 42}}});
    std::string refusal;
    std::unique_ptr<AudioStreams> streams = Start(&refusal);
    auto notices = std::make_shared<Notices>();
    ASSERT_EQ(streams->Listen(notices), S_OK);
    ASSERT_EQ(streams->List(Flow::playback).size(), 1u);
    // After listening and listing both registrations are in place: the endpoint's for new sessions
    // and the session's for its own events.
    ASSERT_NE(endpoints[0].created, nullptr);
    ASSERT_NE(endpoints[0].sessions[0].events, nullptr);

    // Not part of the endpoint's list, so it is known through its notice alone. The service may
    // keep the session, which refers to this local, so the service is reset before the test ends.
    SessionData newcomer{L"newcomer", L"Browser", 44};
    auto* created = static_cast<IAudioSessionControl2*>(new Session(newcomer));
    endpoints[0].created->OnSessionCreated(created);
    // Gives up the test's own reference; if the service keeps the session, it does so by one of
    // its own.
    created->Release();
    // Called straight on the registered object, as the system would. A volume change arrives as
    // "changed", and an expired state as "removed".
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
    // The endpoint's registration is still there, but with no listener the notice leads nowhere.
    // Even a null session has to be borne at this point.
    endpoints[0].created->OnSessionCreated(nullptr);
    EXPECT_TRUE(notices->seen.empty());
    // Destroying the service, unlike stopping it, takes back the registration with the endpoint.
    streams.reset();
    EXPECT_EQ(endpoints[0].created, nullptr);
}

// Endpoint ids in the system's form; the second number differs between outputs (0.0.0) and inputs
// (0.1.0).
const std::wstring speakers = L"{0.0.0.00000000}.{5e8b2b4c-0d3a-4c52-9a7e-1b2f4f0e6a01}";
const std::wstring headset = L"{0.0.0.00000000}.{9c41d7e0-6f2b-4e8d-8b3a-52c0a1d4e7f2}";
const std::wstring microphone = L"{0.1.0.00000000}.{3a7f0c12-8e45-4b9d-a6c1-0d2e9f8b7c63}";
// Ends the device path of an output, as captureClass below ends that of an input. A full path is
// the prefix \\?\SWD#MMDEVAPI#, then the endpoint id, then one of these.
const std::wstring renderClass = L"#{e6327cad-dcec-4949-ae8a-991e976a79d2}";
const std::wstring captureClass = L"#{2eef81be-33fa-4800-9670-1cd474972c3f}";

std::string Utf8(const std::wstring& text) {
    return Utf8FromWide(text.c_str());
}

TEST_F(WindowsStreams, WinesMissingPolicyFactoryLeavesMovingOut) {
    // Both ids have to fail, because the service may try either before it gives up on moving.
    for (const IID* iid :
         {&IID_AudioPolicyConfigFactory, &IID_AudioPolicyConfigFactoryBefore21390}) {
        void* factory = nullptr;
        const HRESULT answer = ActivateAudioPolicyConfig(*iid, &factory);
        // Meant to fail on the day the factory appears, as the expectations below would then no
        // longer hold.
        EXPECT_TRUE(FAILED(answer)) << "Wine has the audio policy config factory now";
        EXPECT_EQ(factory, nullptr);
        // Leaves the actual code in the test's output for whoever compares systems; nothing
        // depends on its value.
        std::printf("Wine's RoGetActivationFactory for the policy config: %08lX\n",
                    static_cast<unsigned long>(answer));
    }
    endpoints.push_back({speakers, {{L"player", L"Music Player", 42}}});
    std::string refusal;
    std::unique_ptr<AudioStreams> streams = Start(&refusal);
    EXPECT_FALSE(streams->CanMove());
    // Listing has to work as before when moving is missing, with the stream at its real endpoint.
    const std::vector<StreamListing> listed = streams->List(Flow::playback);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].endpointId, Utf8(speakers));
    EXPECT_EQ(streams->Move("player", Utf8(headset)), E_NOTIMPL);
}

TEST_F(WindowsStreams, MovingSetsTheProcesssDefaultForEveryRoleOnEitherBuildsInterface) {
    // Runs everything twice, with the factory answering to one id and then to the other; the
    // results have to be the same.
    for (const IID* iid :
         {&IID_AudioPolicyConfigFactory, &IID_AudioPolicyConfigFactoryBefore21390}) {
        endpoints = {{speakers, {{L"player", L"Music Player", 42}, {L"radio", L"Radio", 43}}},
                     {headset, {}}};
        inputs = {{microphone, {{L"call", L"Call", 44}}}};
        // Declared before the service, which refers to it through the activation, and so destroyed
        // after it.
        PolicyData policy;
        policy.answers = iid;
        std::unique_ptr<AudioStreams> streams = StartWith(policy);
        auto notices = std::make_shared<Notices>();
        ASSERT_EQ(streams->Listen(notices), S_OK);
        ASSERT_TRUE(streams->CanMove());
        // Both flows are listed before the moves, which then name a stream by its id alone.
        ASSERT_EQ(streams->List(Flow::playback).size(), 2u);
        ASSERT_EQ(streams->List(Flow::recording).size(), 1u);

        EXPECT_EQ(streams->Move("player", Utf8(headset)), S_OK);
        EXPECT_EQ(streams->Move("call", Utf8(microphone)), S_OK);
        const std::wstring to = L"\\\\?\\SWD#MMDEVAPI#" + headset + renderClass;
        const std::wstring from = L"\\\\?\\SWD#MMDEVAPI#" + microphone + captureClass;
        // Six calls for two moves: each sets roles 0, 1 and 2 for its process. The player's go to
        // flow 0 with the output suffix, the call's to flow 1 with the input suffix.
        EXPECT_EQ(policy.sets, (std::vector<std::wstring>{L"42 0 0 " + to, L"42 0 1 " + to,
                                                          L"42 0 2 " + to, L"44 1 0 " + from,
                                                          L"44 1 1 " + from, L"44 1 2 " + from}));
        // One notice per move, although each took three calls.
        EXPECT_EQ(notices->seen, (std::vector<std::string>{"moved player", "moved call"}));

        // Still a session of the speakers until the player opens its stream
        // again, it is listed where it was sent; the radio stays.
        std::map<std::string, std::string> where;
        for (const StreamListing& stream : streams->List(Flow::playback)) {
            where[stream.id] = stream.endpointId;
        }
        // The session data still sits under the speakers. The listing shows the headset because
        // the double remembers it for process 42; process 43 has no entry and stays.
        EXPECT_EQ(where, (std::map<std::string, std::string>{{"player", Utf8(headset)},
                                                             {"radio", Utf8(speakers)}}));
        // Releases the service before the next pass replaces the endpoint vectors it refers to.
        streams.reset();
    }
}

TEST_F(WindowsStreams, APersistedEndpointShowsOnlyWhereItIsActive) {
    std::wstring upper = headset;
    // Changes the letters among the hexadecimal digits of the id, so finding the endpoint requires
    // a comparison that ignores case.
    for (wchar_t& c : upper) c = static_cast<wchar_t>(towupper(c));
    // The first two rows name a listed endpoint. The others name one that is absent, are no device
    // path or hold no text, and fall back to the endpoint the session is on.
    const struct {
        std::wstring persisted;
        std::wstring listedOn;
    } cases[] = {
        {L"\\\\?\\SWD#MMDEVAPI#" + headset + renderClass, headset},
        {L"\\\\?\\swd#mmdevapi#" + upper + renderClass, headset},  // the system's own spelling
        {L"\\\\?\\SWD#MMDEVAPI#{0.0.0.00000000}.{unplugged}" + renderClass, speakers},
        {L"not a device path", speakers},
        {L"", speakers},
    };
    for (const auto& each : cases) {
        // The headset has no sessions, yet being in the list is enough to make it a place where a
        // stream can be shown.
        endpoints = {{speakers, {{L"player", L"Music Player", 42}}}, {headset, {}}};
        PolicyData policy;
        // Stored before the service starts, as though an earlier run had moved the player; no Move
        // is made in this test.
        policy.persisted[{42, eRender}] = each.persisted;
        std::unique_ptr<AudioStreams> streams = StartWith(policy);
        const std::vector<StreamListing> listed = streams->List(Flow::playback);
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0].endpointId, Utf8(each.listedOn)) << Utf8(each.persisted);
    }
}

TEST_F(WindowsStreams, AMoveTheSystemRefusesChangesNothing) {
    endpoints = {{speakers,
                  {{L"player", L"Music Player", 42},
                   {L"system", L"@%SystemRoot%\\System32\\AudioSrv.Dll,-202", 0, true}}},
                 {headset, {}}};
    PolicyData policy;
    // The double records the attempt and returns this code without remembering the device.
    policy.set = E_ACCESSDENIED;
    std::unique_ptr<AudioStreams> streams = StartWith(policy);
    auto notices = std::make_shared<Notices>();
    ASSERT_EQ(streams->Listen(notices), S_OK);
    ASSERT_EQ(streams->List(Flow::playback).size(), 2u);
    // The system's own code comes back unchanged.
    EXPECT_EQ(streams->Move("player", Utf8(headset)), E_ACCESSDENIED);
    // Exactly one attempt: the first role is refused and the remaining two are not tried.
    EXPECT_EQ(policy.sets.size(), 1u) << "a refused role goes on to the next";
    // The system sounds belong to no process of their own; an unknown stream to none.
    EXPECT_EQ(streams->Move("system", Utf8(headset)), E_INVALIDARG);
    // An id that was never listed gets the same answer as a stream that cannot be moved.
    EXPECT_EQ(streams->Move("gone", Utf8(headset)), E_INVALIDARG);
    EXPECT_TRUE(notices->seen.empty());
    // Both streams stay where they were, since nothing was remembered for their processes.
    for (const StreamListing& stream : streams->List(Flow::playback)) {
        EXPECT_EQ(stream.endpointId, Utf8(speakers));
    }
}

// An indirect display name is the string it points at; one that cannot be
// read is no name.
TEST_F(WindowsStreams, WithoutADisplayNameTheExecutablesDescriptionNamesIt) {
    const std::wstring executable = BesideThisTest(L"windows_sound_player.exe");
    // Has to be running during the listing, because the service finds the executable by way of the
    // process id.
    RunningProgram player(executable);
    ASSERT_NE(player.Id(), 0u);
    // All six share one process, so the differences in the result come from the display names
    // alone. In the form "@file,-5" the number picks string resource 5 of that file.
    endpoints.push_back(
        {speakers,
         {{L"described", L"", player.Id()},
          {L"named", L"Music", player.Id()},
          {L"indirect", L"@" + executable + L",-5", player.Id()},
          {L"no such file", L"@%SystemRoot%\\player.dll,-5", player.Id()},
          {L"no such string", L"@" + executable + L",-99", player.Id()},
          // Wine reads no package resources.
          {L"package", L"@{Player_1.0.0.0_x64__8wekyb3d8bbwe?ms-resource://Player/Resources/Name}",
           player.Id()}}});
    // Not compared here; the names are what counts, and the list below would be empty if the
    // service had refused.
    std::string refusal;
    std::unique_ptr<AudioStreams> streams = Start(&refusal);
    std::vector<std::string> shown;
    for (const StreamListing& stream : streams->List(Flow::playback)) {
        shown.push_back(stream.id + ": " + stream.application + " (" + stream.binary + ")");
    }
    // German only, so found through the translation table; trimmed.
    EXPECT_EQ(shown, (std::vector<std::string>{
                         "described: Klangspieler \xE2\x99\xAA (windows_sound_player.exe)",
                         "named: Music (windows_sound_player.exe)",
                         "indirect: Spieler aus der Tabelle (windows_sound_player.exe)",
                         "no such file: Klangspieler \xE2\x99\xAA (windows_sound_player.exe)",
                         "no such string: Klangspieler \xE2\x99\xAA (windows_sound_player.exe)",
                         "package: Klangspieler \xE2\x99\xAA (windows_sound_player.exe)"}));
}

}  // namespace
