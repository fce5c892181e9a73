// The Windows service's IMMNotificationClient, which the system calls by its
// method table: COM's reference and interface rules, the notices handed to
// the listener in UTF-8, and the added endpoint's lookup whose code goes back
// to the system. An enumerator double stands in for the lookup, which Wine's
// enumerator cannot be made to fail.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/win32/win32_system.h"
#include "platform/win32/audio_endpoints_com.h"

namespace {

// Only GetDevice gives an answer a test can set. Registration returns E_NOTIMPL because the tests
// call the client's methods themselves, as the system would.
class LookupDouble : public IMMDeviceEnumerator {
  public:
    HRESULT lookup = S_OK;
    std::vector<std::wstring> lookedUp;
    // Starts at the one reference the test itself holds, so a return to 1 shows that the client
    // has released each one it took.
    LONG references = 1;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }  // on the test's stack
    HRESULT STDMETHODCALLTYPE EnumAudioEndpoints(EDataFlow, DWORD, IMMDeviceCollection**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetDefaultAudioEndpoint(EDataFlow, ERole, IMMDevice**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetDevice(LPCWSTR id, IMMDevice** device) override {
        // The id is recorded before the answer, so failed lookups appear as well. No device is
        // handed out even with S_OK, so the client has to cope with success and a null pointer.
        lookedUp.push_back(id);
        *device = nullptr;
        return lookup;
    }
    HRESULT STDMETHODCALLTYPE
    RegisterEndpointNotificationCallback(IMMNotificationClient*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE
    UnregisterEndpointNotificationCallback(IMMNotificationClient*) override {
        return E_NOTIMPL;
    }
};

// "kind id" per notice, e.g. "default 0 2 {x}".
class Notices : public AudioEndpointListener {
  public:
    // Kept in order of arrival; the tests compare the whole list, so an extra, missing or
    // reordered notice fails.
    std::vector<std::string> seen;
    void OnEndpointAdded(const std::string& id) override { seen.push_back("added " + id); }
    void OnEndpointRemoved(const std::string& id) override { seen.push_back("removed " + id); }
    void OnStateChanged(const std::string& id, uint32_t state) override {
        seen.push_back("state " + id + ' ' + std::to_string(state));
    }
    void OnDefaultChanged(Flow flow, Role role, const std::optional<std::string>& id) override {
        // Flow and role are written as numbers, which lets values outside the named ones show up
        // unchanged.
        seen.push_back("default " + std::to_string(static_cast<int>(flow)) + ' ' +
                       std::to_string(static_cast<int>(role)) + ' ' + id.value_or("(none)"));
    }
    void OnNameChanged(const std::string& id) override { seen.push_back("name " + id); }
    void OnVolumeChanged(const std::string& id) override { seen.push_back("volume " + id); }
};

class NotificationClientTest : public testing::Test {
  protected:
    // The new client comes with one reference, which belongs to the fixture and is given back in
    // TearDown.
    void SetUp() override { client = NewNotificationClient(notices, &lookups); }
    void TearDown() override {
        // A result of 0 means that the test balanced its own references and that this was the
        // last. Only then must the client have dropped its hold on the enumerator and the
        // listener, so the two checks below have to follow.
        EXPECT_EQ(client->Release(), 0u);
        EXPECT_EQ(lookups.references, 1) << "the client lets go of the enumerator";
        EXPECT_EQ(notices.use_count(), 1) << "and of the listener";
    }

    LookupDouble lookups;
    std::shared_ptr<Notices> notices = std::make_shared<Notices>();
    IMMNotificationClient* client = nullptr;
};

TEST_F(NotificationClientTest, AnswersForItsTwoInterfacesOnly) {
    struct Case {
        const IID* iid;
        HRESULT result;
    };
    for (const Case& c :
         {Case{&IID_IUnknown, S_OK}, Case{&IID_IMMNotificationClient, S_OK},
          Case{&IID_IMMDevice, E_NOINTERFACE}, Case{&IID_IClassFactory, E_NOINTERFACE}}) {
        // Starts as a non-null value, so a null afterwards proves that a refused request cleared
        // the pointer.
        void* object = reinterpret_cast<void*>(1);
        EXPECT_EQ(client->QueryInterface(*c.iid, &object), c.result);
        EXPECT_EQ(object, c.result == S_OK ? client : nullptr);
        // The count shows in what AddRef returns: one more when it answered.
        EXPECT_EQ(client->AddRef(), c.result == S_OK ? 3u : 2u);
        // Undoes the AddRef just made; the next line gives back what a successful QueryInterface
        // added. The count is thus 1 again for the next case.
        client->Release();
        if (c.result == S_OK) client->Release();
    }
}

TEST_F(NotificationClientTest, HandsTheNoticesOnInUtf8WithFlowAndRoleAsGiven) {
    const wchar_t* id = L"{0.0.0.00000000}.{\u00e9}";
    // The character U+00E9 takes two bytes in UTF-8, C3 A9, so a plain cut of each wide character
    // to one byte would not match.
    const std::string utf8 = "{0.0.0.00000000}.{\xc3\xa9}";
    // DEVICE_STATE_UNPLUGGED has the value 8, which is the number at the end of the expected
    // notice.
    EXPECT_EQ(client->OnDeviceStateChanged(id, DEVICE_STATE_UNPLUGGED), S_OK);
    EXPECT_EQ(client->OnDeviceRemoved(id), S_OK);
    EXPECT_EQ(client->OnDefaultDeviceChanged(eCapture, eCommunications, id), S_OK);
    // A null id means that the flow has no default endpoint now; the listener gets an empty
    // optional rather than an empty string.
    EXPECT_EQ(client->OnDefaultDeviceChanged(eRender, eConsole, nullptr), S_OK);
    // Neither value names a single flow or role, yet both are passed on as 2 and 3 instead of
    // being dropped.
    EXPECT_EQ(client->OnDefaultDeviceChanged(eAll, ERole_enum_count, id), S_OK);
    EXPECT_EQ(client->OnPropertyValueChanged(id, PKEY_Device_FriendlyName), S_OK);
    // Another property of the same set is no notice.
    EXPECT_EQ(client->OnPropertyValueChanged(id, PROPERTYKEY{PKEY_Device_FriendlyName.fmtid, 2}),
              S_OK);
    // Seven calls leave six notices: the last property change answers S_OK without reaching the
    // listener.
    EXPECT_EQ(notices->seen, (std::vector<std::string>{"state " + utf8 + " 8", "removed " + utf8,
                                                       "default 1 2 " + utf8, "default 0 0 (none)",
                                                       "default 2 3 " + utf8, "name " + utf8}));
}

TEST_F(NotificationClientTest, AnAddedEndpointIsLookedUpAndTheLookupsCodeGoesBack) {
    EXPECT_EQ(client->OnDeviceAdded(L"{a}"), S_OK);
    // From here the lookup fails. Its code becomes the method's result, but the listener still
    // hears of {b}, so the notice does not depend on the lookup.
    lookups.lookup = E_OUTOFMEMORY;
    EXPECT_EQ(client->OnDeviceAdded(L"{b}"), E_OUTOFMEMORY);
    EXPECT_EQ(lookups.lookedUp, (std::vector<std::wstring>{L"{a}", L"{b}"}));
    EXPECT_EQ(notices->seen, (std::vector<std::string>{"added {a}", "added {b}"}));
}

}  // namespace
