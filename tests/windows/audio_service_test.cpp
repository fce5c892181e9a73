// The Windows audio service over a Core Audio double: what Wine's Core Audio
// cannot be made to do (a call that fails at a chosen step, a name that is not
// text, a policy-configuration object), and the order in which the service
// lets go of what it holds.
#include <gtest/gtest.h>

#include <cwchar>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/win32_system.h"
#include "platform/win32/audio_endpoints_com.h"

namespace {

// Runs the endpoint service against hand-made COM objects that a test steers through plain data. A
// test fills the enumerator's endpoints and defaults, calls the service, then compares the
// listing, the handles or what the doubles recorded. The enumerator gives out collections, a
// collection gives devices, and a device gives its property store, volume and meter or the failure
// chosen for that call. An object whose count reaches zero adds its name to this shared log, which
// therefore shows the order of release. Endpoints are set before a listing and left alone while
// its handles live, because devices refer into them.
std::vector<std::string> finalReleases;  // "volume a", "device a", ...

// Supplies the IUnknown part for a double of one interface. Lifetime is by count alone, so these
// objects are made with new and end in Release.
template <class Interface>
class Counted : public Interface {
  public:
    explicit Counted(std::string what) : name(std::move(what)) {}
    virtual ~Counted() = default;
    // Refuses whatever is asked and nulls the result, so an interface is reached here only through
    // the method that hands it out. PolicyFactory overrides it, because COM queries a class
    // factory.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override {
        // Kept in a local because the object, and its count with it, may be gone by the time the
        // value is returned.
        const ULONG left = --references;
        if (left == 0) {
            // Logged before the delete, which destroys the name as well.
            finalReleases.push_back(name);
            delete this;
        }
        return left;
    }

  private:
    std::string name;
    // Starts at one: that reference belongs to whoever receives the new object, so a method that
    // hands one out makes no AddRef.
    ULONG references = 1;
};

// Failure codes per call of one endpoint; S_OK: it works.
struct Calls {
    // The members are plain HRESULTs of one type so that StepCase can select any of them by a
    // pointer to member.
    HRESULT item = S_OK, getId = S_OK, openStore = S_OK, getValue = S_OK, getState = S_OK,
            activateVolume = S_OK, activateMeter = S_OK;
    // When false, the name is still read with S_OK, but the value holds a number instead of a
    // string.
    bool nameIsText = true;
    // The form factor's read; by default the store has none.
    HRESULT getFormFactor = E_NOTFOUND;
    // Copied out as a bare struct, which suits the integer values the tests put in. A value that
    // owns memory would end up shared between this field and the reader.
    PROPVARIANT formFactor{};
};

// What the doubles know of one endpoint. The enumerator stores copies, so a test has to set the
// calls before it puts the endpoint into the list.
struct Endpoint {
    Endpoint(std::wstring endpointId, std::wstring endpointName,
             DWORD endpointState = DEVICE_STATE_ACTIVE)
        : id(std::move(endpointId)), name(std::move(endpointName)), state(endpointState) {}
    std::wstring id;
    std::wstring name;
    DWORD state;
    Calls calls;
};

// Serves one endpoint's name and form factor. All stores log the same name, so the release log
// tells how many went but not whose they were.
class Store : public Counted<IPropertyStore> {
  public:
    explicit Store(const Endpoint& of) : Counted("store"), endpoint(of) {}
    HRESULT STDMETHODCALLTYPE GetCount(DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetAt(DWORD, PROPERTYKEY*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetValue(REFPROPERTYKEY key, PROPVARIANT* value) override {
        // Comes before the key is looked at, so this code fails the form factor's read along with
        // the name's. FailingStepTest still expects a single failure, that of the name.
        if (FAILED(endpoint.calls.getValue)) return endpoint.calls.getValue;
        // Any other key is answered with the name below.
        if (IsEqualPropertyKey(key, PKEY_AudioEndpoint_FormFactor)) {
            if (FAILED(endpoint.calls.getFormFactor)) return endpoint.calls.getFormFactor;
            *value = endpoint.calls.formFactor;
            return S_OK;
        }
        if (endpoint.calls.nameIsText) {
            value->vt = VT_LPWSTR;
            // One more character than the text, for the terminator. It comes from the COM
            // allocator because PropVariantClear frees a VT_LPWSTR with CoTaskMemFree.
            value->pwszVal =
                static_cast<LPWSTR>(CoTaskMemAlloc((endpoint.name.size() + 1) * sizeof(wchar_t)));
            wcscpy(value->pwszVal, endpoint.name.c_str());
        } else {
            // A success with the wrong type: the reader has to check vt before it takes the
            // union's content for a string pointer.
            value->vt = VT_UI4;
            value->ulVal = 7;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetValue(REFPROPERTYKEY, REFPROPVARIANT) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Commit() override { return E_NOTIMPL; }

  private:
    // Refers into the enumerator's vector. Assigning or growing that vector while a store or
    // device lives could leave the reference dangling.
    const Endpoint& endpoint;
};

// Keeps level and mute in the object itself. Each activation makes a new Volume, so what is
// written through one handle is not seen through a handle from another listing.
class Volume : public Counted<IAudioEndpointVolume> {
  public:
    explicit Volume(const std::wstring& id) : Counted("volume " + Utf8FromWide(id.c_str())) {}
    float level = 0.5f;
    BOOL muted = FALSE;
    HRESULT STDMETHODCALLTYPE RegisterControlChangeNotify(IAudioEndpointVolumeCallback*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE
    UnregisterControlChangeNotify(IAudioEndpointVolumeCallback*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetChannelCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetMasterVolumeLevel(float, LPCGUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetMasterVolumeLevelScalar(float value, LPCGUID context) override {
        // Refused before the level changes, so a write that carried a context would show both in
        // its result and in the value read back.
        if (context != nullptr) return E_INVALIDARG;  // the service passes no event context
        level = value;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetMasterVolumeLevel(float*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMasterVolumeLevelScalar(float* value) override {
        *value = level;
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
    HRESULT STDMETHODCALLTYPE SetMute(BOOL value, LPCGUID context) override {
        // As for the level: the mute stays as it was when a context is passed.
        if (context != nullptr) return E_INVALIDARG;
        muted = value;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetMute(BOOL* value) override {
        *value = muted;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetVolumeStepInfo(UINT*, UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE VolumeStepUp(LPCGUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE VolumeStepDown(LPCGUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryHardwareSupport(DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetVolumeRange(float*, float*, float*) override { return E_NOTIMPL; }
};

// Gives a fixed peak of 0.25, which a float holds exactly, so a test may compare it with
// EXPECT_EQ.
class Meter : public Counted<IAudioMeterInformation> {
  public:
    explicit Meter(const std::wstring& id) : Counted("meter " + Utf8FromWide(id.c_str())) {}
    HRESULT STDMETHODCALLTYPE GetPeakValue(float* peak) override {
        *peak = 0.25f;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetMeteringChannelCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetChannelsPeakValues(UINT32, float*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryHardwareSupport(DWORD*) override { return E_NOTIMPL; }
};

class Device : public Counted<IMMDevice> {
  public:
    explicit Device(const Endpoint& of)
        : Counted("device " + Utf8FromWide(of.id.c_str())), endpoint(of) {}
    HRESULT STDMETHODCALLTYPE Activate(REFIID iid, DWORD context, PROPVARIANT* parameters,
                                       void** object) override {
        // Turns an unexpected context or parameter into a failed activation, which a test then
        // sees as a missing volume or meter.
        if (context != CLSCTX_INPROC_SERVER || parameters != nullptr) return E_INVALIDARG;
        // The pointer is cast to the requested interface before it goes into the void pointer,
        // since the caller will use it as exactly that type.
        if (IsEqualIID(iid, IID_IAudioEndpointVolume)) {
            if (FAILED(endpoint.calls.activateVolume)) return endpoint.calls.activateVolume;
            *object = static_cast<IAudioEndpointVolume*>(new Volume(endpoint.id));
            return S_OK;
        }
        if (IsEqualIID(iid, IID_IAudioMeterInformation)) {
            if (FAILED(endpoint.calls.activateMeter)) return endpoint.calls.activateMeter;
            *object = static_cast<IAudioMeterInformation*>(new Meter(endpoint.id));
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE OpenPropertyStore(DWORD access, IPropertyStore** store) override {
        // Asking for more than read access counts as a failure to open the store.
        if (access != STGM_READ) return E_INVALIDARG;
        if (FAILED(endpoint.calls.openStore)) return endpoint.calls.openStore;
        *store = new Store(endpoint);
        return S_OK;
    }
    // The caller receives its own copy of the text and has to free it with CoTaskMemFree; on a
    // failure the pointer is left untouched.
    HRESULT STDMETHODCALLTYPE GetId(LPWSTR* id) override {
        if (FAILED(endpoint.calls.getId)) return endpoint.calls.getId;
        *id = static_cast<LPWSTR>(CoTaskMemAlloc((endpoint.id.size() + 1) * sizeof(wchar_t)));
        wcscpy(*id, endpoint.id.c_str());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetState(DWORD* state) override {
        if (FAILED(endpoint.calls.getState)) return endpoint.calls.getState;
        *state = endpoint.state;
        return S_OK;
    }

  private:
    const Endpoint& endpoint;
};

// Shows the enumerator's endpoints in their order, whatever their state: the mask is checked by
// the enumerator, but nothing is filtered by it.
class Collection : public Counted<IMMDeviceCollection> {
  public:
    explicit Collection(const std::vector<Endpoint>& of) : Counted("collection"), endpoints(of) {}
    HRESULT STDMETHODCALLTYPE GetCount(UINT* count) override {
        *count = static_cast<UINT>(endpoints.size());
        return S_OK;
    }
    // The index has to be below GetCount. Each call makes a new device, whose first reference goes
    // to the caller.
    HRESULT STDMETHODCALLTYPE Item(UINT index, IMMDevice** device) override {
        if (FAILED(endpoints[index].calls.item)) return endpoints[index].calls.item;
        *device = new Device(endpoints[index]);
        return S_OK;
    }

  private:
    const std::vector<Endpoint>& endpoints;
};

class Enumerator : public Counted<IMMDeviceEnumerator> {
  public:
    Enumerator() : Counted("enumerator") {}
    std::vector<Endpoint> endpoints;  // one flow serves both here
    // Maps a role to an index into endpoints, which has to exist. With {eConsole, 1} the console
    // default is the second endpoint; a role left out has no default.
    std::map<ERole, size_t> defaults;
    // The flows asked for, in order. The flow does not change which endpoints are given, so this
    // is where a test sees whether the right one was requested.
    std::vector<EDataFlow> flows;
    // Non-null while a client is registered. There is room for one, and the enumerator holds a
    // reference to it.
    IMMNotificationClient* client = nullptr;

    HRESULT STDMETHODCALLTYPE EnumAudioEndpoints(EDataFlow flow, DWORD mask,
                                                 IMMDeviceCollection** collection) override {
        // Recorded ahead of the mask check, so a refused request is in the list too.
        flows.push_back(flow);
        // Accepts exactly active and disabled endpoints; with any other mask the service gets no
        // collection.
        if (mask != (DEVICE_STATE_ACTIVE | DEVICE_STATE_DISABLED)) return E_INVALIDARG;
        *collection = new Collection(endpoints);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDefaultAudioEndpoint(EDataFlow, ERole role,
                                                      IMMDevice** device) override {
        const auto found = defaults.find(role);
        // The same code the form factor's read gives by default: absence is reported as a failed
        // call, which the service has to turn into no default.
        if (found == defaults.end()) return E_NOTFOUND;
        *device = new Device(endpoints[found->second]);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDevice(LPCWSTR, IMMDevice**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE
    RegisterEndpointNotificationCallback(IMMNotificationClient* registered) override {
        client = registered;
        // The double's own reference, given back in the unregistering below. Without it the client
        // could die while still registered.
        client->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE
    UnregisterEndpointNotificationCallback(IMMNotificationClient* registered) override {
        // Demands the very pointer that was registered, so unregistering twice or with another
        // client fails.
        if (registered != client) return E_NOTFOUND;
        client = nullptr;
        registered->Release();
        return S_OK;
    }
};

// Holds the service and, beside it, a reference to the enumerator double, which stays usable even
// after a test has reset the service.
class AudioServiceTest : public testing::Test {
  protected:
    // Zero or more also lets S_FALSE pass, the answer when the thread already has COM in this
    // mode. That occurs because the parameterized suite inherits this set-up and runs it again.
    static void SetUpTestSuite() { ASSERT_GE(CoInitializeEx(nullptr, COINIT_MULTITHREADED), 0); }

    void SetUp() override {
        finalReleases.clear();
        enumerator = new Enumerator;
        enumerator->AddRef();  // ours, to look at it while the service holds it
        // Takes over the reference from new, which leaves a count of two: one for the service and
        // one for the fixture.
        service = AudioEndpointsOver(enumerator);
    }

    void TearDown() override {
        // Goes before the fixture's reference, which is then the last one. A test that has reset
        // the service already makes this a no-op.
        service.reset();
        enumerator->Release();
    }

    Enumerator* enumerator = nullptr;
    std::unique_ptr<AudioEndpoints> service;
};

// Ties one call of the double to the step under which its failure should be listed.
struct StepCase {
    const char* label;
    HRESULT Calls::*call;
    EndpointStep step;
};

class FailingStepTest : public AudioServiceTest, public testing::WithParamInterface<StepCase> {};

// Each failing call is kept with its step and code, and only a failed Item
// leaves the endpoint without a handle.
TEST_P(FailingStepTest, IsKeptWithItsStepAndTheRestIsRead) {
    const StepCase& c = GetParam();
    // Disabled rather than active, so the state read below differs from the default, and a name
    // beyond ASCII, so its conversion to UTF-8 is checked too.
    Endpoint endpoint{L"{a}", L"Speakers \u00e9", DEVICE_STATE_DISABLED};
    // Set on the local endpoint first, since the next line copies it into the list.
    endpoint.calls.*c.call = E_OUTOFMEMORY;
    // The healthy endpoint in front shows that the failure stays with its own row, which has index
    // 1.
    enumerator->endpoints = {Endpoint{L"{first}", L"First"}, endpoint};
    EndpointList list = service->List(Flow::recording);
    // A single entry: recording asks for the capture flow, once.
    EXPECT_EQ(enumerator->flows, std::vector<EDataFlow>{eCapture});
    ASSERT_EQ(list.endpoints.size(), 2u);
    EXPECT_TRUE(list.endpoints[0].failures.empty());
    const EndpointListing& listing = list.endpoints[1];
    EXPECT_EQ(listing.index, 1u);
    ASSERT_EQ(listing.failures.size(), 1u);
    EXPECT_EQ(listing.failures[0].step, c.step);
    EXPECT_EQ(listing.failures[0].code, E_OUTOFMEMORY);
    EXPECT_EQ(listing.handle != nullptr, c.step != EndpointStep::get);
    // The remaining checks go through the handle, which is null in this case.
    if (c.step == EndpointStep::get) return;
    EXPECT_EQ(listing.id, c.step == EndpointStep::id ? "" : "{a}");
    // The name is lost in two ways: the store does not open, or it opens and the read fails. In
    // the other cases U+00E9 arrives as the bytes C3 A9.
    const bool named = c.step != EndpointStep::properties && c.step != EndpointStep::name;
    EXPECT_EQ(listing.name, named ? std::optional<std::string>("Speakers \xc3\xa9") : std::nullopt);
    // A state that could not be read is zero, with no state bit set.
    EXPECT_EQ(listing.state, c.step == EndpointStep::state ? 0u : EndpointState::disabled);
    EXPECT_EQ(listing.handle->HasVolume(), c.step != EndpointStep::volume);
    EXPECT_EQ(listing.handle->HasMeter(), c.step != EndpointStep::meter);
}

// The label becomes the end of the test's name, as in
// Calls/FailingStepTest.IsKeptWithItsStepAndTheRestIsRead/GetId, so labels have to be unique and
// free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Calls, FailingStepTest,
    testing::Values(StepCase{"Item", &Calls::item, EndpointStep::get},
                    StepCase{"GetId", &Calls::getId, EndpointStep::id},
                    StepCase{"OpenPropertyStore", &Calls::openStore, EndpointStep::properties},
                    StepCase{"GetValue", &Calls::getValue, EndpointStep::name},
                    StepCase{"GetState", &Calls::getState, EndpointStep::state},
                    StepCase{"ActivateVolume", &Calls::activateVolume, EndpointStep::volume},
                    StepCase{"ActivateMeter", &Calls::activateMeter, EndpointStep::meter}),
    [](const testing::TestParamInfo<StepCase>& info) { return info.param.label; });

TEST_F(AudioServiceTest, ANameThatIsNotTextIsNoneAndNoFailure) {
    Endpoint endpoint{L"{a}", L"ignored"};
    endpoint.calls.nameIsText = false;
    enumerator->endpoints = {endpoint};
    EndpointList list = service->List(Flow::playback);
    ASSERT_EQ(list.endpoints.size(), 1u);
    EXPECT_EQ(list.endpoints[0].name, std::nullopt);
    EXPECT_TRUE(list.endpoints[0].failures.empty());
}

// Read from the store that gave the name; a read that fails, or a value that
// is no form factor, is an unknown kind and no failure of the listing.
TEST_F(AudioServiceTest, TheKindIsTheEndpointsFormFactor) {
    struct Case {
        HRESULT read;
        VARTYPE type;
        ULONG value;
        FormFactor kind;
    };
    // The last four rows carry no usable kind: an empty value, a signed integer with an otherwise
    // valid number, and two failed reads. Three of them hold Headphones, so taking the number
    // without checking type and result would show.
    const Case cases[] = {
        {S_OK, VT_UI4, RemoteNetworkDevice, FormFactor::network},
        {S_OK, VT_UI4, Speakers, FormFactor::speakers},
        {S_OK, VT_UI4, LineLevel, FormFactor::lineLevel},
        {S_OK, VT_UI4, Headphones, FormFactor::headphones},
        {S_OK, VT_UI4, Microphone, FormFactor::microphone},
        {S_OK, VT_UI4, Headset, FormFactor::headset},
        {S_OK, VT_UI4, Handset, FormFactor::handset},
        {S_OK, VT_UI4, UnknownDigitalPassthrough, FormFactor::digital},
        {S_OK, VT_UI4, SPDIF, FormFactor::digital},
        {S_OK, VT_UI4, DigitalAudioDisplayDevice, FormFactor::hdmi},
        {S_OK, VT_UI4, UnknownFormFactor, FormFactor::unknown},
        {S_OK, VT_UI4, 77, FormFactor::unknown},
        {S_OK, VT_EMPTY, 0, FormFactor::unknown},
        {S_OK, VT_I4, Headphones, FormFactor::unknown},
        {E_NOTFOUND, VT_UI4, Headphones, FormFactor::unknown},
        {E_ACCESSDENIED, VT_UI4, Headphones, FormFactor::unknown},
    };
    for (const Case& c : cases) {
        Endpoint endpoint{L"{a}", L"A"};
        endpoint.calls.getFormFactor = c.read;
        endpoint.calls.formFactor.vt = c.type;
        endpoint.calls.formFactor.ulVal = c.value;
        // Replaces the vector only after the previous pass's list, with the devices that refer
        // into it, has gone out of scope.
        enumerator->endpoints = {endpoint};
        EndpointList list = service->List(Flow::playback);
        ASSERT_EQ(list.endpoints.size(), 1u);
        const EndpointListing& listing = list.endpoints[0];
        EXPECT_EQ(listing.formFactor, c.kind) << c.value << " read " << std::hex << c.read;
        EXPECT_EQ(listing.name, std::optional<std::string>("A"));
        EXPECT_TRUE(listing.failures.empty());
        EXPECT_FALSE(listing.bluetooth);
    }
}

TEST_F(AudioServiceTest, DefaultsArePerRoleAndAMissingOneIsNone) {
    enumerator->endpoints = {Endpoint{L"{a}", L"A"}, Endpoint{L"{b}", L"B"}};
    // Crossed over on purpose: console points to the second endpoint and communications to the
    // first, so mixed-up roles or indexes would show. Multimedia, slot 1 of the result, is left
    // out.
    enumerator->defaults = {{eConsole, 1}, {eCommunications, 0}};
    EndpointList list = service->List(Flow::playback);
    EXPECT_EQ(list.defaults[0], std::optional<std::string>("{b}"));
    EXPECT_EQ(list.defaults[1], std::nullopt);
    EXPECT_EQ(list.defaults[2], std::optional<std::string>("{a}"));
}

// What a listing took is given back: the collection and the default
// endpoints at once, a handle's volume, meter and endpoint when the handle
// goes, and the enumerator with the service.
TEST_F(AudioServiceTest, LetsGoOfWhatItHoldsInItsOrder) {
    Endpoint noMeter{L"{m}", L"M"};
    // Without a meter the second handle should release just its volume and device.
    noMeter.calls.activateMeter = E_FAIL;
    enumerator->endpoints = {Endpoint{L"{a}", L"A"}, noMeter};
    enumerator->defaults = {{eConsole, 0}};
    EndpointList list = service->List(Flow::playback);
    // The one device here is the default, opened to read its id. The devices of the two rows are
    // missing because the handles still hold them.
    EXPECT_EQ(finalReleases,
              (std::vector<std::string>{"device {a}", "store", "store", "collection"}));

    finalReleases.clear();
    list.endpoints[0].handle.reset();
    list.endpoints[1].handle.reset();
    EXPECT_EQ(finalReleases, (std::vector<std::string>{"volume {a}", "meter {a}", "device {a}",
                                                       "volume {m}", "device {m}"}));
    finalReleases.clear();
    service.reset();
    // The count goes from one to two and back, and Release reports one: the fixture's reference.
    // Had the service kept its own, the answer would be two.
    enumerator->AddRef();  // so that only the service's reference went
    EXPECT_EQ(enumerator->Release(), 1u);
}

TEST_F(AudioServiceTest, HandlesReadAndWriteWithoutAnEventContext) {
    enumerator->endpoints = {Endpoint{L"{a}", L"A"}};
    EndpointList list = service->List(Flow::playback);
    EndpointHandle& handle = *list.endpoints[0].handle;
    float value = 0.0f;
    EXPECT_EQ(handle.ReadPeak(value), S_OK);
    EXPECT_EQ(value, 0.25f);
    // Differs from the 0.5 a Volume starts with, so the value read back can only come from this
    // write.
    EXPECT_EQ(handle.WriteVolume(0.75f), S_OK);
    EXPECT_EQ(handle.ReadVolume(value), S_OK);
    EXPECT_EQ(value, 0.75f);
    bool muted = false;
    EXPECT_EQ(handle.WriteMute(true), S_OK);
    EXPECT_EQ(handle.ReadMute(muted), S_OK);
    EXPECT_TRUE(muted);
}

TEST_F(AudioServiceTest, ListeningRegistersOneClientUntilItStops) {
    struct Quiet : AudioEndpointListener {
        void OnEndpointAdded(const std::string&) override {}
        void OnEndpointRemoved(const std::string&) override {}
        void OnStateChanged(const std::string&, uint32_t) override {}
        void OnDefaultChanged(Flow, Role, const std::optional<std::string>&) override {}
        void OnNameChanged(const std::string&) override {}
        void OnVolumeChanged(const std::string&) override {}
    };
    auto listener = std::make_shared<Quiet>();
    ASSERT_EQ(service->Listen(listener), S_OK);
    ASSERT_NE(enumerator->client, nullptr);
    // One reference is the test's; the other is held for the registered client.
    EXPECT_EQ(listener.use_count(), 2);
    service->StopListening();
    EXPECT_EQ(enumerator->client, nullptr);
    EXPECT_EQ(listener.use_count(), 1) << "the client went with its registration";
}

// The policy-configuration object, put behind its class id for the test.
class Policy : public Counted<IPolicyConfig> {
  public:
    Policy() : Counted("policy") {}
    // Static, because the object is made by COM inside SetDefault and the test never gets a
    // pointer to it. SetUp does not reset these two.
    static inline std::vector<std::pair<std::wstring, ERole>> switches;
    static inline HRESULT result = S_OK;
    // A call that lands in one of these stubs fails and leaves switches empty, so it cannot pass
    // for a switch.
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
        // Recorded before the result is given, so a refused switch leaves its trace as well. The
        // id is copied, as the caller's text may not outlast the call.
        switches.emplace_back(id, role);
        return result;
    }
};

class PolicyFactory : public Counted<IClassFactory> {
  public:
    PolicyFactory() : Counted("factory") {}
    // COM asks a registered class object for its interfaces, so these two have to succeed. Each
    // pointer given out takes a reference.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
            *object = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown*, REFIID iid, void** object) override {
        // The object is offered under this single interface; its first reference passes to the
        // caller.
        if (!IsEqualIID(iid, IID_IPolicyConfig)) return E_NOINTERFACE;
        *object = static_cast<IPolicyConfig*>(new Policy);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

TEST_F(AudioServiceTest, TheSwitchGoesThroughThePolicyObjectWhenThereIsOne) {
    // Wine has none: the making fails and nothing is switched.
    DefaultSwitchResult result = service->SetDefault("{a}", Role::console);
    EXPECT_EQ(result.create, REGDB_E_CLASSNOTREG);

    auto* factory = new PolicyFactory;
    DWORD cookie = 0;
    // From here until the revocation, creating this class in the process reaches the factory
    // instead of failing as unregistered.
    ASSERT_EQ(CoRegisterClassObject(CLSID_PolicyConfig, factory, CLSCTX_INPROC_SERVER,
                                    REGCLS_MULTIPLEUSE, &cookie),
              S_OK);
    // Makes the making succeed and the switch fail, so that the two codes of the result are told
    // apart.
    Policy::result = E_INVALIDARG;
    finalReleases.clear();
    result = service->SetDefault("{\xc3\xa9}", Role::communications);
    EXPECT_EQ(result.create, S_OK);
    EXPECT_EQ(result.set, E_INVALIDARG);
    EXPECT_EQ(Policy::switches,
              (std::vector<std::pair<std::wstring, ERole>>{{L"{\u00e9}", eCommunications}}));
    // The policy object is released within the call. The factory is absent, being held by the test
    // and by its registration.
    EXPECT_EQ(finalReleases, std::vector<std::string>{"policy"});
    // Ends the registration, and with it COM's hold on the factory, before the test gives up the
    // reference it has from new.
    CoRevokeClassObject(cookie);
    factory->Release();
}

}  // namespace
