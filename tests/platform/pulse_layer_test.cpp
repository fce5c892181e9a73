// The Core Audio layer against the real sound server that scripts/test-env.sh
// starts: sinks ovq_sink_1..3 ("Test Sink 1".."3"), sources ovq_source_1..2
// ("Test Source 1".."2"). Every test puts back the defaults and volumes it
// changed and unloads the modules it loaded.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <regex>
#include <thread>

#include "platform/volume_range.h"
#include "pulse_test_support.h"

namespace {

struct Listed {
    std::wstring id;
    std::string name;
    DWORD state;
    bool operator==(const Listed&) const = default;
};

void PrintTo(const Listed& listed, std::ostream* out) {
    *out << Utf8FromWide(listed.id) << " \"" << listed.name << "\" " << listed.state;
}

std::wstring IdOf(IMMDevice* device) {
    LPWSTR id = nullptr;
    EXPECT_EQ(device->GetId(&id), S_OK);
    return TakeString(id);
}

std::string NameOf(IMMDevice* device) {
    Ref<IPropertyStore> store;
    if (device->OpenPropertyStore(STGM_READ, store.out()) != S_OK) return "<no store>";
    PROPVARIANT value;
    PropVariantInit(&value);
    std::string name = "<no name>";
    if (store->GetValue(PKEY_Device_FriendlyName, &value) == S_OK && value.vt == VT_LPWSTR) {
        name = Utf8FromWide(value.pwszVal);
    }
    PropVariantClear(&value);
    return name;
}

std::vector<Listed> List(IMMDeviceEnumerator* enumerator, EDataFlow flow, DWORD mask) {
    std::vector<Listed> listed;
    Ref<IMMDeviceCollection> collection;
    EXPECT_EQ(enumerator->EnumAudioEndpoints(flow, mask, collection.out()), S_OK);
    UINT count = 0;
    EXPECT_EQ(collection->GetCount(&count), S_OK);
    for (UINT i = 0; i < count; ++i) {
        Ref<IMMDevice> device;
        EXPECT_EQ(collection->Item(i, device.out()), S_OK);
        DWORD state = 0;
        EXPECT_EQ(device->GetState(&state), S_OK);
        listed.push_back({IdOf(device.get()), NameOf(device.get()), state});
    }
    return listed;
}

std::wstring DefaultId(IMMDeviceEnumerator* enumerator, EDataFlow flow, ERole role) {
    Ref<IMMDevice> device;
    if (enumerator->GetDefaultAudioEndpoint(flow, role, device.out()) != S_OK) return L"";
    return IdOf(device.get());
}

// The raw channel volumes pactl reports, e.g. "front-left: 16384 /  25% / ...".
std::vector<long> ChannelVolumes(const std::string& pactlOutput) {
    std::vector<long> volumes;
    static const std::regex channel(R"(:\s*(\d+)\s*/)");
    for (std::sregex_iterator it(pactlOutput.begin(), pactlOutput.end(), channel), end; it != end;
         ++it) {
        volumes.push_back(std::stol((*it)[1]));
    }
    return volumes;
}

// One direction of the server, as the tests meet it.
struct Direction {
    const char* name;
    EDataFlow flow;
    const char* kind;  // "sink" or "source", as pactl says it
    std::vector<Listed> listed;
    std::wstring prefix;
    std::string extraModule;  // a device the test loads
    std::string extraModuleOnPipeWire;
    std::wstring extraId;
};

void PrintTo(const Direction& direction, std::ostream* out) {
    *out << direction.name;
}

bool OnPipeWire() {
    return Shell("pactl info").find("PipeWire") != std::string::npos;
}

const Direction render{"Render",
                       eRender,
                       "sink",
                       {{L"sink:ovq_sink_1", "Test Sink 1", DEVICE_STATE_ACTIVE},
                        {L"sink:ovq_sink_2", "Test Sink 2", DEVICE_STATE_ACTIVE},
                        {L"sink:ovq_sink_3", "Test Sink 3", DEVICE_STATE_ACTIVE}},
                       L"sink:",
                       "module-null-sink sink_name=ovq_extra "
                       "sink_properties=device.description=Extra",
                       "module-null-sink sink_name=ovq_extra "
                       "sink_properties=device.description=Extra",
                       L"sink:ovq_extra"};

const Direction capture{"Capture",
                        eCapture,
                        "source",
                        {{L"source:ovq_source_1", "Test Source 1", DEVICE_STATE_ACTIVE},
                         {L"source:ovq_source_2", "Test Source 2", DEVICE_STATE_ACTIVE}},
                        L"source:",
                        "module-null-source source_name=ovq_extra description=Extra",
                        // No module-null-source there: a virtual source is a null sink's kind.
                        "module-null-sink media.class=Audio/Source/Virtual sink_name=ovq_extra "
                        "sink_properties=device.description=Extra",
                        L"source:ovq_extra"};

class PulseLayerTest : public testing::Test {
  protected:
    void SetUp() override {
        savedSink = Shell("pactl get-default-sink");
        savedSource = Shell("pactl get-default-source");
        ASSERT_EQ(CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IMMDeviceEnumerator, enumerator.outVoid()),
                  S_OK);
        registration.emplace(enumerator.get(), &client);
        ASSERT_EQ(registration->result, S_OK);
    }

    void TearDown() override {
        registration.reset();
        for (const std::string& module : loadedModules) Shell("pactl unload-module " + module);
        RestoreDefaults(savedSink, savedSource);
        for (const Direction* direction : {&render, &capture}) {
            for (const Listed& listed : direction->listed) {
                const std::string name = Utf8FromWide(listed.id.substr(direction->prefix.size()));
                Shell(std::string("pactl set-") + direction->kind + "-volume " + name + " 100%");
                Shell(std::string("pactl set-") + direction->kind + "-mute " + name + " 0");
            }
        }
    }

    Ref<IMMDevice> Device(const std::wstring& id) {
        Ref<IMMDevice> device;
        EXPECT_EQ(enumerator->GetDevice(id.c_str(), device.out()), S_OK);
        return device;
    }

    template <class Interface>
    Ref<Interface> Activate(const std::wstring& id, REFIID iid) {
        Ref<Interface> object;
        EXPECT_EQ(Device(id)->Activate(iid, CLSCTX_INPROC_SERVER, nullptr, object.outVoid()), S_OK);
        return object;
    }

    std::string Load(const std::string& module) {
        std::string index = Shell("pactl load-module " + module);
        if (!index.empty()) loadedModules.push_back(index);
        return index;
    }

    void Unload(const std::string& index) {
        Shell("pactl unload-module " + index);
        std::erase(loadedModules, index);
    }

    RecordingClient client;
    Ref<IMMDeviceEnumerator> enumerator;
    std::optional<Registration> registration;
    std::string savedSink;
    std::string savedSource;
    std::vector<std::string> loadedModules;
};

class PulseDirectionTest : public PulseLayerTest, public testing::WithParamInterface<Direction> {};

TEST_P(PulseDirectionTest, ListsTheServersDevicesWithNamesAndDefaults) {
    const Direction& d = GetParam();
    EXPECT_EQ(List(enumerator.get(), d.flow, DEVICE_STATE_ACTIVE | DEVICE_STATE_DISABLED),
              d.listed);
    // Nothing else: no monitors, no cards, nothing gone.
    EXPECT_EQ(List(enumerator.get(), d.flow, DEVICE_STATEMASK_ALL), d.listed);
    EXPECT_TRUE(List(enumerator.get(), d.flow,
                     DEVICE_STATE_DISABLED | DEVICE_STATE_UNPLUGGED | DEVICE_STATE_NOTPRESENT)
                    .empty());

    const std::wstring serverDefault =
        d.prefix + WideFromUtf8(Shell(std::string("pactl get-default-") + d.kind));
    for (ERole role : {eConsole, eMultimedia, eCommunications}) {
        EXPECT_EQ(DefaultId(enumerator.get(), d.flow, role), serverDefault) << role;
    }
}

TEST_P(PulseDirectionTest, SetDefaultEndpointMovesTheServersDefault) {
    const Direction& d = GetParam();
    // Not the default already, whatever an earlier test left: the change must
    // be one the server reports.
    const std::wstring current =
        d.prefix + WideFromUtf8(Shell(std::string("pactl get-default-") + d.kind));
    const std::wstring target = d.listed[1].id != current ? d.listed[1].id : d.listed[0].id;
    Ref<IPolicyConfig> policy;
    ASSERT_EQ(CoCreateInstance(CLSID_PolicyConfig, nullptr, CLSCTX_ALL, IID_IPolicyConfig,
                               policy.outVoid()),
              S_OK);

    ASSERT_EQ(policy->SetDefaultEndpoint(target.c_str(), eCommunications), S_OK);
    EXPECT_TRUE(Eventually([&] {
        return d.prefix + WideFromUtf8(Shell(std::string("pactl get-default-") + d.kind)) == target;
    }));
    for (ERole role : {eConsole, eMultimedia, eCommunications}) {
        EXPECT_TRUE(Eventually([&] { return DefaultId(enumerator.get(), d.flow, role) == target; }))
            << role;
        EXPECT_TRUE(client.WaitFor([&](const Notification& n) {
            return n.kind == Notification::Kind::defaultChanged && n.flow == d.flow &&
                   n.role == role && n.id == target;
        })) << role;
    }

    EXPECT_EQ(policy->SetDefaultEndpoint((d.prefix + L"no_such_device").c_str(), eConsole),
              E_NOTFOUND);
    EXPECT_EQ(policy->SetDefaultEndpoint(L"not an id", eConsole), E_INVALIDARG);
}

TEST_P(PulseDirectionTest, VolumeScalarIsTheServersVolumeOverNorm) {
    const Direction& d = GetParam();
    const std::wstring id = d.listed[0].id;
    const std::string name = Utf8FromWide(id.substr(d.prefix.size()));
    const std::string get = std::string("pactl get-") + d.kind + "-volume " + name;
    const std::string set = std::string("pactl set-") + d.kind + "-volume " + name + " ";
    Ref<IAudioEndpointVolume> volume = Activate<IAudioEndpointVolume>(id, IID_IAudioEndpointVolume);
    float level = -1.0f;

    // Our write reads back at once, and the server agrees.
    ASSERT_EQ(volume->SetMasterVolumeLevelScalar(0.25f, nullptr), S_OK);
    ASSERT_EQ(volume->GetMasterVolumeLevelScalar(&level), S_OK);
    EXPECT_FLOAT_EQ(level, 0.25f);
    EXPECT_TRUE(Eventually([&] {
        return ChannelVolumes(Shell(get)) == std::vector<long>{16384, 16384};
    })) << Shell(get);

    // A change made elsewhere reaches the kept level.
    Shell(set + "60%");
    EXPECT_TRUE(Eventually([&] {
        volume->GetMasterVolumeLevelScalar(&level);
        return std::abs(level - 0.6f) < 0.001f;
    })) << level;

    // The loudest channel is the level, and a write keeps the balance.
    Shell(set + "40% 80%");
    EXPECT_TRUE(Eventually([&] {
        volume->GetMasterVolumeLevelScalar(&level);
        return std::abs(level - 0.8f) < 0.001f;
    })) << level;
    ASSERT_EQ(volume->SetMasterVolumeLevelScalar(0.4f, nullptr), S_OK);
    EXPECT_TRUE(Eventually([&] {
        const std::vector<long> channels = ChannelVolumes(Shell(get));
        return channels.size() == 2 && std::abs(channels[0] - 13107) <= 2 &&
               std::abs(channels[1] - 26214) <= 2;
    })) << Shell(get);

    // Past 100 % as far as the desktop's mixers go, no further.
    ASSERT_EQ(volume->SetMasterVolumeLevelScalar(1.48f, nullptr), S_OK);
    EXPECT_TRUE(Eventually([&] { return Shell(get).find(" 148% ") != std::string::npos; }))
        << Shell(get);
    ASSERT_EQ(volume->SetMasterVolumeLevelScalar(VolumeCeiling(), nullptr), S_OK);
    for (float invalid : {-0.1f, VolumeCeiling() + 0.01f, std::nanf("")}) {
        EXPECT_EQ(volume->SetMasterVolumeLevelScalar(invalid, nullptr), E_INVALIDARG) << invalid;
    }
}

TEST_P(PulseDirectionTest, MuteIsTheServersAndABoostReadsAboveOne) {
    const Direction& d = GetParam();
    const std::wstring id = d.listed[0].id;
    const std::string name = Utf8FromWide(id.substr(d.prefix.size()));
    const auto command = [&](const char* verb, const char* what) {
        return std::string("pactl ") + verb + "-" + d.kind + "-" + what + " " + name;
    };
    Ref<IAudioEndpointVolume> volume = Activate<IAudioEndpointVolume>(id, IID_IAudioEndpointVolume);
    BOOL muted = TRUE;
    ASSERT_EQ(volume->GetMute(&muted), S_OK);
    EXPECT_EQ(muted, FALSE);

    // Our write reads back at once, and the server agrees.
    ASSERT_EQ(volume->SetMute(TRUE, nullptr), S_OK);
    ASSERT_EQ(volume->GetMute(&muted), S_OK);
    EXPECT_EQ(muted, TRUE);
    EXPECT_TRUE(Eventually([&] { return Shell(command("get", "mute")) == "Mute: yes"; }));

    // A change made elsewhere reaches the kept value.
    Shell(command("set", "mute") + " 0");
    EXPECT_TRUE(Eventually([&] {
        volume->GetMute(&muted);
        return muted == FALSE;
    }));

    // Boosted past 100 %, as the desktop's mixer allows: read as it is.
    Shell(command("set", "volume") + " 150%");
    float level = 0.0f;
    EXPECT_TRUE(Eventually([&] {
        volume->GetMasterVolumeLevelScalar(&level);
        return std::abs(level - 1.5f) < 0.001f;
    })) << level;
}

TEST_P(PulseDirectionTest, AddedRemovedAndDefaultChangesReachTheListener) {
    const Direction& d = GetParam();
    const std::string module = Load(OnPipeWire() ? d.extraModuleOnPipeWire : d.extraModule);
    ASSERT_FALSE(module.empty());
    ASSERT_TRUE(client.WaitFor(Notification::Kind::added, d.extraId));
    std::vector<Listed> expected = d.listed;
    expected.push_back({d.extraId, "Extra", DEVICE_STATE_ACTIVE});
    EXPECT_EQ(List(enumerator.get(), d.flow, DEVICE_STATE_ACTIVE), expected);

    Shell(std::string("pactl set-default-") + d.kind + " ovq_extra");
    for (ERole role : {eConsole, eMultimedia, eCommunications}) {
        EXPECT_TRUE(client.WaitFor([&](const Notification& n) {
            return n.kind == Notification::Kind::defaultChanged && n.flow == d.flow &&
                   n.role == role && n.id == d.extraId;
        })) << role;
    }

    Ref<IMMDevice> device = Device(d.extraId);
    Unload(module);
    ASSERT_TRUE(client.WaitFor(Notification::Kind::removed, d.extraId));
    // The server picks another default, which is announced too.
    EXPECT_TRUE(client.WaitFor([&](const Notification& n) {
        return n.kind == Notification::Kind::defaultChanged && n.flow == d.flow &&
               n.role == eConsole && n.id != d.extraId && !n.id.empty();
    }));
    EXPECT_EQ(List(enumerator.get(), d.flow, DEVICE_STATE_ACTIVE), d.listed);
    DWORD state = 0;
    EXPECT_EQ(device->GetState(&state), S_OK);
    EXPECT_EQ(state, DEVICE_STATE_NOTPRESENT);

    for (const Notification& n : client.Received()) {
        EXPECT_EQ(n.id.find(L"monitor"), std::wstring::npos) << Utf8FromWide(n.id);
    }
}

INSTANTIATE_TEST_SUITE_P(Directions, PulseDirectionTest, testing::Values(render, capture),
                         [](const testing::TestParamInfo<Direction>& info) {
                             return info.param.name;
                         });

struct Metered {
    const char* name;
    std::wstring id;
    const char* playInto;
    std::string module;  // what makes the endpoint, if the environment has none
};

void PrintTo(const Metered& metered, std::ostream* out) {
    *out << metered.name;
}

class PulseMeterTest : public PulseLayerTest, public testing::WithParamInterface<Metered> {};

TEST_P(PulseMeterTest, PeakRisesWhileATonePlaysAndFallsBackAfter) {
    const Metered& m = GetParam();
    if (!m.module.empty()) {
        ASSERT_FALSE(Load(m.module).empty());
        ASSERT_TRUE(client.WaitFor(Notification::Kind::added, m.id));
    }
    Ref<IAudioMeterInformation> meter =
        Activate<IAudioMeterInformation>(m.id, IID_IAudioMeterInformation);
    float peak = -1.0f;
    ASSERT_EQ(meter->GetPeakValue(&peak), S_OK);
    EXPECT_EQ(peak, 0.0f);  // nothing has arrived yet

    std::thread tone([&] {
        Shell(std::string("sox -q -n -t wav - synth 2 sine 440 2>/dev/null | paplay --device=") +
              m.playInto);
    });
    // Read as the table does, once a frame.
    EXPECT_TRUE(Eventually([&] { return meter->GetPeakValue(&peak) == S_OK && peak > 0.1f; }))
        << peak;
    tone.join();
    EXPECT_TRUE(Eventually([&] { return meter->GetPeakValue(&peak) == S_OK && peak < 0.01f; }))
        << peak;
}

INSTANTIATE_TEST_SUITE_P(
    Endpoints, PulseMeterTest,
    testing::Values(Metered{"Sink", L"sink:ovq_sink_1", "ovq_sink_1", ""},
                    // A capture endpoint that hears what plays into a sink.
                    Metered{"Source", L"source:ovq_heard", "ovq_sink_3",
                            "module-remap-source master=ovq_sink_3.monitor source_name=ovq_heard "
                            "source_properties=device.description=Heard"}),
    [](const testing::TestParamInfo<Metered>& info) { return info.param.name; });

TEST_F(PulseLayerTest, MeterStreamsOpenOnReadAndCloseWhenNobodyReads) {
    using Sources = std::vector<std::string>;
    // A meter of an earlier test's process may still be closing.
    ASSERT_TRUE(Eventually([] { return RecordedSources().empty(); }));
    Ref<IAudioMeterInformation> sinkMeter =
        Activate<IAudioMeterInformation>(L"sink:ovq_sink_2", IID_IAudioMeterInformation);
    Ref<IAudioMeterInformation> sourceMeter =
        Activate<IAudioMeterInformation>(L"source:ovq_source_1", IID_IAudioMeterInformation);
    float peak = 0.0f;

    // A sink is metered on its monitor, a source on itself.
    EXPECT_TRUE(Eventually([&] {
        sinkMeter->GetPeakValue(&peak);
        sourceMeter->GetPeakValue(&peak);
        return RecordedSources() == Sources{"ovq_sink_2.monitor", "ovq_source_1"};
    })) << testing::PrintToString(RecordedSources());

    EXPECT_TRUE(Eventually([&] { return RecordedSources().empty(); }, 5s));
    // The next read opens it again.
    EXPECT_TRUE(Eventually([&] {
        sinkMeter->GetPeakValue(&peak);
        return RecordedSources() == Sources{"ovq_sink_2.monitor"};
    }));
}

// The model's handlers take its lock, which the user-interface thread may
// hold while it waits for the server; that must not deadlock.
TEST_F(PulseLayerTest, HandlersMayWaitForALockHeldAcrossACallToTheServer) {
    struct LockingClient : RecordingClient {
        std::mutex* modelLock = nullptr;
        HRESULT STDMETHODCALLTYPE OnDefaultDeviceChanged(EDataFlow flow, ERole role,
                                                         LPCWSTR id) override {
            std::lock_guard<std::mutex> lock(*modelLock);
            return RecordingClient::OnDefaultDeviceChanged(flow, role, id);
        }
    };
    std::mutex modelLock;
    LockingClient locking;
    locking.modelLock = &modelLock;
    Registration registered(enumerator.get(), &locking);
    ASSERT_EQ(registered.result, S_OK);
    Ref<IPolicyConfig> policy;
    ASSERT_EQ(CoCreateInstance(CLSID_PolicyConfig, nullptr, CLSCTX_ALL, IID_IPolicyConfig,
                               policy.outVoid()),
              S_OK);

    for (const wchar_t* target : {L"sink:ovq_sink_3", L"sink:ovq_sink_2"}) {
        std::lock_guard<std::mutex> lock(modelLock);
        EXPECT_EQ(policy->SetDefaultEndpoint(target, eConsole), S_OK);
    }
    EXPECT_TRUE(locking.WaitFor(Notification::Kind::defaultChanged, L"sink:ovq_sink_2"));
}

TEST_F(PulseLayerTest, RegistrationHoldsAReference) {
    RecordingClient other;
    ASSERT_EQ(enumerator->RegisterEndpointNotificationCallback(&other), S_OK);
    EXPECT_EQ(other.References(), 2);
    EXPECT_EQ(enumerator->UnregisterEndpointNotificationCallback(&other), S_OK);
    EXPECT_EQ(other.References(), 1);
    EXPECT_EQ(enumerator->UnregisterEndpointNotificationCallback(&other), E_NOTFOUND);
}

TEST_F(PulseLayerTest, ObjectsAnswerTheirInterfacesOnly) {
    Ref<IMMDevice> device = Device(L"sink:ovq_sink_1");
    Ref<IUnknown> unknown;
    EXPECT_EQ(device->QueryInterface(IID_IUnknown, unknown.outVoid()), S_OK);
    EXPECT_EQ(device->QueryInterface(IID_IMMDeviceEnumerator, unknown.outVoid()), E_NOINTERFACE);
    EXPECT_EQ(unknown.get(), nullptr);
    EXPECT_EQ(device->Activate(IID_IMMDevice, CLSCTX_INPROC_SERVER, nullptr, unknown.outVoid()),
              E_NOINTERFACE);

    Ref<IMMDevice> missing;
    EXPECT_EQ(enumerator->GetDevice(L"sink:no_such_device", missing.out()), E_NOTFOUND);
    Ref<IUnknown> other;
    EXPECT_EQ(CoCreateInstance(IID_IMMDevice, nullptr, CLSCTX_ALL, IID_IUnknown, other.outVoid()),
              REGDB_E_CLASSNOTREG);
}

}  // namespace
