// The layer when the sound server is not there, and when it goes away and
// comes back: a private server of the test's own, killed as in a crash.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "audio/audio_data.h"
#include "audio/audio_notification_listener.h"
#include "pulse_test_support.h"

namespace {

const std::vector<std::wstring> privateIds = {L"sink:private_sink_1", L"sink:private_sink_2",
                                              L"source:private_source_1"};

std::vector<std::wstring> ListedIds(IMMDeviceEnumerator* enumerator) {
    std::vector<std::wstring> ids;
    Ref<IMMDeviceCollection> collection;
    EXPECT_EQ(enumerator->EnumAudioEndpoints(eAll, DEVICE_STATE_ACTIVE, collection.out()), S_OK);
    UINT count = 0;
    collection->GetCount(&count);
    for (UINT i = 0; i < count; ++i) {
        Ref<IMMDevice> device;
        collection->Item(i, device.out());
        LPWSTR id = nullptr;
        device->GetId(&id);
        ids.push_back(TakeString(id));
    }
    return ids;
}

// As on Windows, the enumerator is there before the audio service: empty
// lists, one line, and the devices reported added once a server comes.
TEST(PulseNoServerTest, CreationSucceedsAndTheDevicesComeWithALateServer) {
    PrivatePulseServer server(2, 1);  // named, not started yet
    Ref<IMMDeviceEnumerator> enumerator;
    testing::internal::CaptureStdout();
    EXPECT_EQ(CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IMMDeviceEnumerator, enumerator.outVoid()),
              S_OK);
    Ref<IPolicyConfig> policy;
    EXPECT_EQ(CoCreateInstance(CLSID_PolicyConfig, nullptr, CLSCTX_ALL, IID_IPolicyConfig,
                               policy.outVoid()),
              S_OK);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Waiting for a sound server: the lists fill once PulseAudio or PipeWire runs.\n");
    ASSERT_TRUE(enumerator);
    RecordingClient client;
    Registration registration(enumerator.get(), &client);
    EXPECT_TRUE(ListedIds(enumerator.get()).empty());
    Ref<IMMDevice> device;
    EXPECT_EQ(enumerator->GetDefaultAudioEndpoint(eRender, eConsole, device.out()),
              AUDCLNT_E_SERVICE_NOT_RUNNING);

    ASSERT_TRUE(server.Start());
    for (const std::wstring& id : privateIds) {
        EXPECT_TRUE(client.WaitFor(Notification::Kind::added, id)) << Utf8FromWide(id);
    }
    // Reported once the mirror is whole: the lists and the defaults are there.
    EXPECT_EQ(ListedIds(enumerator.get()), privateIds);
    EXPECT_EQ(enumerator->GetDefaultAudioEndpoint(eRender, eConsole, device.out()), S_OK);
    EXPECT_EQ(policy->SetDefaultEndpoint(L"sink:private_sink_2", eConsole), S_OK);
    EXPECT_EQ(server.Pactl("get-default-sink"), "private_sink_2");
}

TEST(PulseRestartTest, ReportsEverythingRemovedThenReconnectsByItself) {
    PrivatePulseServer server(2, 1);
    ASSERT_TRUE(server.Start());
    Ref<IMMDeviceEnumerator> enumerator;
    ASSERT_EQ(CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IMMDeviceEnumerator, enumerator.outVoid()),
              S_OK);
    RecordingClient client;
    Registration registration(enumerator.get(), &client);
    ASSERT_EQ(registration.result, S_OK);
    ASSERT_EQ(ListedIds(enumerator.get()), privateIds);

    // Objects from before the crash, as the model's records hold them.
    Ref<IMMDevice> device;
    ASSERT_EQ(enumerator->GetDevice(L"sink:private_sink_1", device.out()), S_OK);
    Ref<IAudioEndpointVolume> volume;
    Ref<IAudioMeterInformation> meter;
    ASSERT_EQ(
        device->Activate(IID_IAudioEndpointVolume, CLSCTX_INPROC_SERVER, nullptr, volume.outVoid()),
        S_OK);
    ASSERT_EQ(device->Activate(IID_IAudioMeterInformation, CLSCTX_INPROC_SERVER, nullptr,
                               meter.outVoid()),
              S_OK);
    float value = 0.0f;
    ASSERT_TRUE(Eventually([&] {
        meter->GetPeakValue(&value);
        return RecordedSources(server.PactlCommand()) ==
               std::vector<std::string>{"private_sink_1.monitor"};
    }));

    server.Kill();
    for (const std::wstring& id : privateIds) {
        EXPECT_TRUE(client.WaitFor(Notification::Kind::removed, id)) << Utf8FromWide(id);
    }
    EXPECT_TRUE(client.WaitFor([](const Notification& n) {
        return n.kind == Notification::Kind::defaultChanged && n.flow == eRender && n.id.empty();
    }));

    // While it is away every call fails at once, none waits.
    EXPECT_TRUE(ListedIds(enumerator.get()).empty());
    Ref<IMMDevice> none;
    EXPECT_EQ(enumerator->GetDefaultAudioEndpoint(eRender, eConsole, none.out()),
              AUDCLNT_E_SERVICE_NOT_RUNNING);
    Ref<IPolicyConfig> policy;
    ASSERT_EQ(CoCreateInstance(CLSID_PolicyConfig, nullptr, CLSCTX_ALL, IID_IPolicyConfig,
                               policy.outVoid()),
              S_OK);  // the layer is still there, reconnecting
    EXPECT_EQ(policy->SetDefaultEndpoint(L"sink:private_sink_2", eConsole),
              AUDCLNT_E_SERVICE_NOT_RUNNING);
    EXPECT_EQ(volume->GetMasterVolumeLevelScalar(&value), AUDCLNT_E_DEVICE_INVALIDATED);
    EXPECT_EQ(volume->SetMasterVolumeLevelScalar(0.5f, nullptr), AUDCLNT_E_DEVICE_INVALIDATED);
    EXPECT_EQ(meter->GetPeakValue(&value), AUDCLNT_E_DEVICE_INVALIDATED);
    EXPECT_EQ(value, 0.0f);
    DWORD state = 0;
    EXPECT_EQ(device->GetState(&state), S_OK);
    EXPECT_EQ(state, DEVICE_STATE_NOTPRESENT);

    ASSERT_TRUE(server.Start());
    for (const std::wstring& id : privateIds) {
        EXPECT_TRUE(client.WaitFor(Notification::Kind::added, id, 10s)) << Utf8FromWide(id);
    }
    EXPECT_EQ(ListedIds(enumerator.get()), privateIds);
    // The old objects work again, and the meter that was read reopens its stream.
    EXPECT_EQ(device->GetState(&state), S_OK);
    EXPECT_EQ(state, DEVICE_STATE_ACTIVE);
    EXPECT_EQ(volume->GetMasterVolumeLevelScalar(&value), S_OK);
    EXPECT_EQ(value, 1.0f);
    EXPECT_TRUE(Eventually([&] {
        meter->GetPeakValue(&value);
        return RecordedSources(server.PactlCommand()) ==
               std::vector<std::string>{"private_sink_1.monitor"};
    }));
    EXPECT_EQ(policy->SetDefaultEndpoint(L"sink:private_sink_2", eConsole), S_OK);
    EXPECT_EQ(server.Pactl("get-default-sink"), "private_sink_2");
}

}  // namespace

namespace {

// The model as the program runs it: start-up's audio steps, and a pass of
// the user-interface thread each time the test looks, as the frame loop does.
class PulseLiveModelTest : public testing::Test {
  protected:
    void CreateModel() {
        ASSERT_EQ(
            CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IMMDeviceEnumerator, reinterpret_cast<void**>(&audio->enumerator)),
            S_OK);
        audio->listener = new AudioNotificationListener(audio);
        ASSERT_EQ(audio->enumerator->RegisterEndpointNotificationCallback(audio->listener), S_OK);
        audio->RefreshBothLists();
    }

    void TearDown() override {
        if (audio->enumerator != nullptr && audio->listener != nullptr) {
            audio->enumerator->UnregisterEndpointNotificationCallback(audio->listener);
        }
        if (audio->listener != nullptr) std::exchange(audio->listener, nullptr)->Release();
    }

    // "id name default" per record, playback then recording.
    std::string Shown() {
        audio->RebuildIfStale(StaleMark::Clock::now());
        DeviceLockGuard guard(audio->lock);
        std::string text;
        for (auto* list : {&audio->playbackDevices, &audio->recordingDevices}) {
            for (const AudioDevice& device : *list) {
                text += Utf8FromWide(device.id) + ' ' + device.name +
                        (device.isDefaultConsole ? " default" : "") + '\n';
            }
        }
        return text;
    }

    std::shared_ptr<AudioData> audio = std::make_shared<AudioData>();
};

const std::string privateLists =
    "sink:private_sink_1 Private Sink 1 default\n"
    "sink:private_sink_2 Private Sink 2\n"
    "source:private_source_1 Private Source 1 default\n";

// Killed and started again while shown: the lists come back as they were,
// dots included, with no refresh.
TEST_F(PulseLiveModelTest, AfterARestartTheListsComeBackAsTheyWere) {
    PrivatePulseServer server(2, 1);
    ASSERT_TRUE(server.Start());
    CreateModel();
    ASSERT_EQ(Shown(), privateLists);

    server.Kill();
    EXPECT_TRUE(Eventually([&] { return Shown().empty(); }));
    ASSERT_TRUE(server.Start());
    EXPECT_TRUE(Eventually([&] { return Shown() == privateLists; })) << Shown();
}

// The program started before the sound server: the lists fill once it runs.
TEST_F(PulseLiveModelTest, ListsFillWhenTheServerStartsLate) {
    PrivatePulseServer server(2, 1);
    testing::internal::CaptureStdout();
    CreateModel();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Shown(), "");
    ASSERT_TRUE(server.Start());
    EXPECT_TRUE(Eventually([&] { return Shown() == privateLists; })) << Shown();
}

// The environment's own server killed and started again while shown, where
// the environment says how (PipeWire's pulse server, see pulse_on_pipewire.sh).
class PulseServerRestartTest : public PulseLiveModelTest {};

TEST_F(PulseServerRestartTest, TheListsComeBackAsTheyWere) {
    const char* control = std::getenv("OVQ_SERVER_CONTROL");
    if (control == nullptr) GTEST_SKIP() << "no way to restart this server";
    CreateModel();
    const std::string before = Shown();
    ASSERT_NE(before, "");
    ASSERT_NE(before.find("default"), std::string::npos);

    Shell(std::string(control) + " kill");
    EXPECT_TRUE(Eventually([&] { return Shown().empty(); }));
    Shell(std::string(control) + " start");
    EXPECT_TRUE(Eventually([&] { return Shown() == before; }, 10s)) << Shown();
}

}  // namespace
