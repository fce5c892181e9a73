// The layer when the sound server is not there, and when it goes away and
// comes back: a private server of the test's own, killed as in a crash.
#include <gtest/gtest.h>

#include <cstdlib>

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

TEST(PulseNoServerTest, CreationFailsWithServiceNotRunning) {
    setenv("PULSE_SERVER", "unix:/nonexistent/oviquel/native", 1);
    Ref<IMMDeviceEnumerator> enumerator;
    EXPECT_EQ(CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IMMDeviceEnumerator, enumerator.outVoid()),
              AUDCLNT_E_SERVICE_NOT_RUNNING);
    EXPECT_FALSE(enumerator);
    Ref<IPolicyConfig> policy;
    EXPECT_EQ(CoCreateInstance(CLSID_PolicyConfig, nullptr, CLSCTX_ALL, IID_IPolicyConfig,
                               policy.outVoid()),
              AUDCLNT_E_SERVICE_NOT_RUNNING);
    unsetenv("PULSE_SERVER");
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

// As the program meets a restart: its records go, and the next rebuild (the
// "Manual Refresh") lists the devices again.
TEST(PulseRestartTest, TheModelListsTheDevicesAgainAtTheNextRebuild) {
    PrivatePulseServer server(2, 1);
    ASSERT_TRUE(server.Start());
    auto audio = std::make_shared<AudioData>();
    ASSERT_EQ(
        CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_INPROC_SERVER,
                         IID_IMMDeviceEnumerator, reinterpret_cast<void**>(&audio->enumerator)),
        S_OK);
    audio->listener = new AudioNotificationListener(audio);
    ASSERT_EQ(audio->enumerator->RegisterEndpointNotificationCallback(audio->listener), S_OK);
    audio->RefreshDevices(audio->playbackDevices, eRender);
    audio->RefreshDevices(audio->recordingDevices, eCapture);
    const auto sizes = [&] {
        DeviceLockGuard guard(audio->lock);
        return std::make_pair(audio->playbackDevices.size(), audio->recordingDevices.size());
    };
    ASSERT_EQ(sizes(), std::make_pair(size_t{2}, size_t{1}));

    server.Kill();
    EXPECT_TRUE(Eventually([&] { return sizes() == std::make_pair(size_t{0}, size_t{0}); }));
    ASSERT_TRUE(server.Start());
    Ref<IMMDevice> device;
    EXPECT_TRUE(Eventually(
        [&] {
            return audio->enumerator->GetDefaultAudioEndpoint(eRender, eConsole, device.out()) ==
                   S_OK;
        },
        10s));
    audio->RefreshDevices(audio->playbackDevices, eRender);
    audio->RefreshDevices(audio->recordingDevices, eCapture);
    EXPECT_EQ(sizes(), std::make_pair(size_t{2}, size_t{1}));
    {
        DeviceLockGuard guard(audio->lock);
        EXPECT_TRUE(audio->playbackDevices[0].isDefaultConsole ||
                    audio->playbackDevices[1].isDefaultConsole);
    }

    audio->enumerator->UnregisterEndpointNotificationCallback(audio->listener);
    AudioNotificationListener* listener = audio->listener;
    audio->listener = nullptr;
    listener->Release();
}

}  // namespace
