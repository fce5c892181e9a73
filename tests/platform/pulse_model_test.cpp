// The endpoint model as the program runs it, over the real sound server that
// scripts/test-env.sh starts: the lists, default switching, volume, peaks, and
// the listener kept current by the server's own events.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "audio/audio_data.h"
#include "audio/audio_notification_listener.h"
#include "pulse_test_support.h"

namespace {

struct Row {
    std::wstring id;
    std::string name;
    DWORD state;
    bool isDefault;  // for all three roles at once: the server has one default
    bool operator==(const Row&) const = default;
};

void PrintTo(const Row& row, std::ostream* out) {
    *out << Utf8FromWide(row.id) << " \"" << row.name << "\" " << row.state
         << (row.isDefault ? " default" : "");
}

// Start-up's audio steps, then both lists filled.
class PulseModelTest : public testing::Test {
  protected:
    void SetUp() override {
        savedSink = Shell("pactl get-default-sink");
        savedSource = Shell("pactl get-default-source");
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        ASSERT_EQ(
            CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IMMDeviceEnumerator, reinterpret_cast<void**>(&audio->enumerator)),
            S_OK);
        audio->listener = new AudioNotificationListener(audio);
        ASSERT_EQ(audio->enumerator->RegisterEndpointNotificationCallback(audio->listener), S_OK);
        audio->RefreshDevices(audio->playbackDevices, eRender);
        audio->RefreshDevices(audio->recordingDevices, eCapture);
    }

    void TearDown() override {
        // The program never breaks the model's cycle with its listener; a test must.
        if (audio->enumerator != nullptr && audio->listener != nullptr) {
            audio->enumerator->UnregisterEndpointNotificationCallback(audio->listener);
        }
        if (audio->listener != nullptr) {
            AudioNotificationListener* listener = audio->listener;
            audio->listener = nullptr;
            listener->Release();
        }
        for (const std::string& module : loadedModules) Shell("pactl unload-module " + module);
        RestoreDefaults(savedSink, savedSource);
        Shell("pactl set-sink-volume ovq_sink_1 100%");
    }

    std::vector<Row> Rows(const std::vector<AudioDevice>& list) {
        DeviceLockGuard guard(audio->lock);
        std::vector<Row> rows;
        for (const AudioDevice& device : list) {
            EXPECT_EQ(device.isDefaultConsole, device.isDefaultMultimedia);
            EXPECT_EQ(device.isDefaultConsole, device.isDefaultCommunications);
            rows.push_back({device.id, device.name, device.state, device.isDefaultConsole});
        }
        return rows;
    }

    // Runs f on the record with id, under the model's lock.
    template <class F>
    bool WithRecord(const std::vector<AudioDevice>& list, const std::wstring& id, F f) {
        DeviceLockGuard guard(audio->lock);
        for (const AudioDevice& device : list) {
            if (device.id == id) return f(device);
        }
        return false;
    }

    std::shared_ptr<AudioData> audio = std::make_shared<AudioData>();
    std::string savedSink;
    std::string savedSource;
    std::vector<std::string> loadedModules;
};

TEST_F(PulseModelTest, BothListsHoldTheServersDevicesWithNamesStatesAndDefaults) {
    const auto isDefault = [](const std::string& serverDefault, const char* name) {
        return serverDefault == name;
    };
    EXPECT_EQ(Rows(audio->playbackDevices),
              (std::vector<Row>{
                  {L"sink:ovq_sink_1", "Test Sink 1", 1, isDefault(savedSink, "ovq_sink_1")},
                  {L"sink:ovq_sink_2", "Test Sink 2", 1, isDefault(savedSink, "ovq_sink_2")},
                  {L"sink:ovq_sink_3", "Test Sink 3", 1, isDefault(savedSink, "ovq_sink_3")}}));
    EXPECT_EQ(
        Rows(audio->recordingDevices),
        (std::vector<Row>{
            {L"source:ovq_source_1", "Test Source 1", 1, isDefault(savedSource, "ovq_source_1")},
            {L"source:ovq_source_2", "Test Source 2", 1, isDefault(savedSource, "ovq_source_2")}}));
}

struct Switch {
    const char* name;
    const wchar_t* id;
    ERole role;
    const char* pactlGet;
    const char* serverName;
};

class PulseModelSwitchTest : public PulseModelTest, public testing::WithParamInterface<Switch> {};

TEST_P(PulseModelSwitchTest, SetDefaultDeviceMovesTheServersDefaultAndTheFlags) {
    const Switch& s = GetParam();
    const bool playback = std::wstring(s.id).starts_with(L"sink:");
    const std::vector<AudioDevice>& list =
        playback ? audio->playbackDevices : audio->recordingDevices;

    audio->SetDefaultDevice(s.id, s.role);
    EXPECT_EQ(Shell(s.pactlGet), s.serverName);
    // Right after the rebuild here; where the server applies it later, through the listener.
    EXPECT_TRUE(Eventually([&] {
        for (const Row& row : Rows(list)) {
            if (row.isDefault != (row.id == s.id)) return false;
        }
        return true;
    })) << testing::PrintToString(Rows(list));
}

INSTANTIATE_TEST_SUITE_P(
    Roles, PulseModelSwitchTest,
    testing::Values(Switch{"PlaybackDevice", L"sink:ovq_sink_2", eConsole, "pactl get-default-sink",
                           "ovq_sink_2"},
                    Switch{"PlaybackCommunications", L"sink:ovq_sink_3", eCommunications,
                           "pactl get-default-sink", "ovq_sink_3"},
                    Switch{"RecordingDevice", L"source:ovq_source_2", eConsole,
                           "pactl get-default-source", "ovq_source_2"}),
    [](const testing::TestParamInfo<Switch>& info) { return info.param.name; });

TEST_F(PulseModelTest, AVolumeWrittenReadsBackAndTheServerAgrees) {
    float level = -1.0f;
    ASSERT_TRUE(WithRecord(audio->playbackDevices, L"sink:ovq_sink_1", [&](const AudioDevice& d) {
        WriteVolume(d, 0.25f);
        level = ReadVolume(d);
        return true;
    }));
    EXPECT_FLOAT_EQ(level, 0.25f);
    EXPECT_TRUE(Eventually([] {
        return Shell("pactl get-sink-volume ovq_sink_1 | grep -c ' 25% '") == "1";
    })) << Shell("pactl get-sink-volume ovq_sink_1");
}

TEST_F(PulseModelTest, ThePeakRisesWhileATonePlaysAndFallsBackAfter) {
    const auto peak = [&] {
        float value = -1.0f;
        WithRecord(audio->playbackDevices, L"sink:ovq_sink_1", [&](const AudioDevice& d) {
            value = ReadPeak(d);
            return true;
        });
        return value;
    };
    std::thread tone([] {
        Shell("sox -q -n -t wav - synth 2 sine 440 2>/dev/null | paplay --device=ovq_sink_1");
    });
    EXPECT_TRUE(Eventually([&] { return peak() > 0.1f; }));
    tone.join();
    EXPECT_TRUE(Eventually([&] { return peak() < 0.01f; }));
}

// What the server does outside the program reaches the lists between rebuilds.
TEST_F(PulseModelTest, TheListenerFollowsTheServer) {
    const std::string module = Shell(
        "pactl load-module module-null-sink sink_name=ovq_extra "
        "sink_properties=device.description=Extra");
    ASSERT_FALSE(module.empty());
    loadedModules.push_back(module);
    // An added device is listed at the next rebuild only.
    ASSERT_TRUE(Eventually([&] {
        Ref<IMMDevice> device;
        return audio->enumerator->GetDevice(L"sink:ovq_extra", device.out()) == S_OK;
    }));
    EXPECT_EQ(Rows(audio->playbackDevices).size(), 3u);
    audio->RefreshDevices(audio->playbackDevices, eRender);
    ASSERT_EQ(Rows(audio->playbackDevices).size(), 4u);

    // One notification per role: the three flags follow one after another.
    Shell("pactl set-default-sink ovq_extra");
    EXPECT_TRUE(Eventually([&] {
        return WithRecord(audio->playbackDevices, L"sink:ovq_extra", [](const AudioDevice& d) {
            return d.isDefaultConsole && d.isDefaultMultimedia && d.isDefaultCommunications;
        });
    }));

    Shell("pactl unload-module " + module);
    loadedModules.clear();
    EXPECT_TRUE(Eventually([&] { return Rows(audio->playbackDevices).size() == 3u; }));
    EXPECT_FALSE(WithRecord(audio->playbackDevices, L"sink:ovq_extra",
                            [](const AudioDevice&) { return true; }));
}

}  // namespace
