// The audio model on Wine's Core Audio, which speaks to the private
// PulseAudio of scripts/test-windows.sh: sinks "Test Sink 1".."3" and sources
// "Test Source 1".."2". Wine adds an endpoint of its own ("PulseAudio") to
// each flow, lists sink monitors as recording endpoints, and changes its
// defaults when HKCU\Software\Wine\Drivers\winepulse.drv names an endpoint.
// What Wine lacks (the policy-configuration object, the peak meter, volume
// writes) must come out as the program's failure lines.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "audio/application_streams.h"
#include "audio/audio_data.h"
#include "audio/audio_notification_listener.h"
#include "platform/win32/win32_system.h"
#include "platform/win32/audio_endpoints_com.h"

using namespace std::chrono_literals;

namespace {

constexpr const wchar_t* winePulseKey = L"Software\\Wine\\Drivers\\winepulse.drv";

bool WaitUntil(std::chrono::milliseconds timeout, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

const AudioDevice* Named(const std::vector<AudioDevice>& list, const std::string& name) {
    for (const AudioDevice& device : list) {
        if (device.name == name) return &device;
    }
    return nullptr;
}

// "name:flags;" per record, flags as C, M, X (console, multimedia,
// communications).
std::string Flags(const std::vector<AudioDevice>& list) {
    std::string text;
    for (const AudioDevice& device : list) {
        text += device.name + ':' + (device.isDefaultConsole ? "C" : "") +
                (device.isDefaultMultimedia ? "M" : "") +
                (device.isDefaultCommunications ? "X" : "") + ';';
    }
    return text;
}

// The model as application start builds it: the system's service, a
// registered listener, both lists filled.
class WineAudio : public testing::Test {
  protected:
    // Start-up's audio steps but the watch for a wake from sleep.
    void SetUp() override {
        AudioEndpointsStart start = StartAudioEndpoints();
        ASSERT_GE(start.join, 0);
        ASSERT_EQ(start.create, S_OK);
        data->endpoints = std::move(start.endpoints);
        data->listener = std::make_shared<AudioNotificationListener>(data);
        ASSERT_EQ(data->endpoints->Listen(data->listener), S_OK);
        testing::internal::CaptureStdout();
        data->RefreshDevices(data->playbackDevices, Flow::playback);
        data->RefreshDevices(data->recordingDevices, Flow::recording);
        refreshOutput = testing::internal::GetCapturedStdout();
    }

    // Stopped first, so no notice reaches a model being torn down; then
    // Wine's defaults go back to the sound server's.
    void TearDown() override {
        if (data->endpoints != nullptr) data->endpoints->StopListening();
        data->listener.reset();
        data.reset();
        for (const wchar_t* value :
             {L"DefaultOutput", L"DefaultVoiceOutput", L"DefaultInput", L"DefaultVoiceInput"})
            RegDeleteKeyValueW(HKEY_CURRENT_USER, winePulseKey, value);
    }

    // The default endpoint's id as the system gives it now.
    std::string SystemDefault(Flow flow, Role role) {
        return data->endpoints->List(flow).defaults[static_cast<int>(role)].value_or("");
    }

    std::vector<AudioDevice>& List(Flow flow) {
        return flow == Flow::playback ? data->playbackDevices : data->recordingDevices;
    }

    std::shared_ptr<AudioData> data = std::make_shared<AudioData>();
    std::string refreshOutput;
};

struct EndpointCase {
    Flow flow;
    const char* name;
};

class VirtualEndpoint : public WineAudio, public testing::WithParamInterface<EndpointCase> {};

TEST_P(VirtualEndpoint, IsListedOnceActiveInItsFlowsList) {
    const EndpointCase& c = GetParam();
    DeviceLockGuard guard(data->lock);
    int records = 0;
    for (const AudioDevice& device : List(c.flow)) {
        if (device.name != c.name) continue;
        ++records;
        EXPECT_EQ(device.state, EndpointState::active);
        EXPECT_EQ(device.id.rfind(c.flow == Flow::playback ? "{0.0.0." : "{0.0.1.", 0), 0u);
        EXPECT_NE(device.endpoint, nullptr);
        EXPECT_TRUE(HasVolume(device));
        // Wine gives every endpoint its flow's form factor, whatever the
        // sound server says of the device.
        EXPECT_EQ(device.formFactor,
                  c.flow == Flow::playback ? FormFactor::speakers : FormFactor::microphone);
    }
    EXPECT_EQ(records, 1) << c.name;
    EXPECT_EQ(Named(List(c.flow == Flow::playback ? Flow::recording : Flow::playback), c.name),
              nullptr);
}

INSTANTIATE_TEST_SUITE_P(, VirtualEndpoint,
                         testing::Values(EndpointCase{Flow::playback, "Test Sink 1"},
                                         EndpointCase{Flow::playback, "Test Sink 2"},
                                         EndpointCase{Flow::playback, "Test Sink 3"},
                                         EndpointCase{Flow::recording, "Test Source 1"},
                                         EndpointCase{Flow::recording, "Test Source 2"}),
                         [](const testing::TestParamInfo<EndpointCase>& info) {
                             std::string name = info.param.name;
                             std::erase(name, ' ');
                             return name;
                         });

TEST_F(WineAudio, EachListHasOneDefaultPerRole) {
    DeviceLockGuard guard(data->lock);
    for (Flow flow : {Flow::playback, Flow::recording}) {
        int console = 0, multimedia = 0, communications = 0;
        for (const AudioDevice& device : List(flow)) {
            console += device.isDefaultConsole;
            multimedia += device.isDefaultMultimedia;
            communications += device.isDefaultCommunications;
        }
        EXPECT_EQ(console, 1) << static_cast<int>(flow);
        EXPECT_EQ(multimedia, 1) << static_cast<int>(flow);
        EXPECT_EQ(communications, 1) << static_cast<int>(flow);
    }
}

struct DefaultChangeCase {
    const wchar_t* registryValue;
    Flow flow;
    const char* endpoint;
    bool console, multimedia, communications;  // the roles that value moves
};

class DefaultChange : public WineAudio, public testing::WithParamInterface<DefaultChangeCase> {};

// Only the listener can move the flags here: nothing rebuilds the lists after
// the first fill. Wine may miss a write that comes right after registration,
// so the value is written again until the change shows.
TEST_P(DefaultChange, FlagsFollowTheSystemThroughTheListener) {
    const DefaultChangeCase& c = GetParam();
    std::string id;
    std::string otherList;
    {
        DeviceLockGuard guard(data->lock);
        const AudioDevice* target = Named(List(c.flow), c.endpoint);
        ASSERT_NE(target, nullptr);
        id = target->id;
        otherList = Flags(List(c.flow == Flow::playback ? Flow::recording : Flow::playback));
    }
    const auto moved = [&] {
        DeviceLockGuard guard(data->lock);
        for (const AudioDevice& device : List(c.flow)) {
            const bool isTarget = device.id == id;
            if (c.console && device.isDefaultConsole != isTarget) return false;
            if (c.multimedia && device.isDefaultMultimedia != isTarget) return false;
            if (c.communications && device.isDefaultCommunications != isTarget) return false;
        }
        return true;
    };
    // Wine tells only of a change: when a write was missed, the default goes
    // back first (and the system says so) so that writing it again changes it.
    const Role role = c.console ? Role::console : Role::communications;
    const std::wstring wideId = WideFromUtf8(id);
    bool seen = false;
    for (int attempt = 0; attempt < 10 && !seen; ++attempt) {
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, winePulseKey, c.registryValue, REG_SZ,
                                  wideId.c_str(),
                                  static_cast<DWORD>((wideId.size() + 1) * sizeof(WCHAR))),
                  ERROR_SUCCESS);
        seen = WaitUntil(2000ms, moved);
        if (!seen) {
            RegDeleteKeyValueW(HKEY_CURRENT_USER, winePulseKey, c.registryValue);
            WaitUntil(2000ms, [&] { return SystemDefault(c.flow, role) != id; });
        }
    }
    EXPECT_TRUE(seen) << "no default change reached the lists";

    DeviceLockGuard guard(data->lock);
    EXPECT_EQ(Flags(List(c.flow == Flow::playback ? Flow::recording : Flow::playback)), otherList);
}

INSTANTIATE_TEST_SUITE_P(, DefaultChange,
                         testing::Values(DefaultChangeCase{L"DefaultOutput", Flow::playback,
                                                           "Test Sink 2", true, true, false},
                                         DefaultChangeCase{L"DefaultVoiceOutput", Flow::playback,
                                                           "Test Sink 3", false, false, true},
                                         DefaultChangeCase{L"DefaultInput", Flow::recording,
                                                           "Test Source 1", true, true, false},
                                         DefaultChangeCase{L"DefaultVoiceInput", Flow::recording,
                                                           "Test Source 2", false, false, true}),
                         [](const testing::TestParamInfo<DefaultChangeCase>& info) {
                             const std::wstring name = info.param.registryValue;
                             return std::string(name.begin(), name.end());
                         });

// Wine has no policy-configuration object: the switch is reported and the
// lists are left alone, not rebuilt.
TEST_F(WineAudio, SetDefaultDeviceReportsTheMissingClassAndRebuildsNothing) {
    std::string id;
    size_t playback = 0, recording = 0;
    {
        DeviceLockGuard guard(data->lock);
        AudioDevice* sink = nullptr;
        for (AudioDevice& device : data->playbackDevices) {
            if (device.name == "Test Sink 1") sink = &device;
        }
        ASSERT_NE(sink, nullptr);
        id = sink->id;
        sink->name = "marked";  // a rebuild would bring back the system's name
        playback = data->playbackDevices.size();
        recording = data->recordingDevices.size();
    }
    testing::internal::CaptureStdout();
    data->SetDefaultDevice(id, Role::console);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Failed to set default audio device: 80040154\n");

    DeviceLockGuard guard(data->lock);
    EXPECT_NE(Named(data->playbackDevices, "marked"), nullptr);
    EXPECT_EQ(data->playbackDevices.size(), playback);
    EXPECT_EQ(data->recordingDevices.size(), recording);
}

// Wine gives no peak meter and cannot set the volume: every endpoint's
// activation is reported, its peak reads 0.0, and a write prints its line.
TEST_F(WineAudio, WhatWineLacksIsReportedAndReadsAsZero) {
    DeviceLockGuard guard(data->lock);
    std::string expected;
    for (size_t i = 0; i < data->playbackDevices.size() + data->recordingDevices.size(); ++i)
        expected += "Failed to get audio meter interface: 80004002\n";
    EXPECT_EQ(refreshOutput, expected);

    const AudioDevice* sink = Named(data->playbackDevices, "Test Sink 1");
    ASSERT_NE(sink, nullptr);
    EXPECT_FALSE(HasMeter(*sink));
    EXPECT_EQ(ReadPeak(*sink), 0.0f);
    testing::internal::CaptureStdout();
    WriteVolume(*sink, 0.5f);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to set volume level: 80004001\n");
}

// Wine answers E_NOTIMPL for the session enumerator: start says so in one
// line, and no application has a row.
TEST_F(WineAudio, WithoutSessionsOneLineSaysSoAndNoApplicationRowShows) {
    ApplicationStreams streams;
    testing::internal::CaptureStdout();
    StartApplicationStreams(streams);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "The system cannot list the applications' sound (session enumerator: 80004001); "
              "no application rows are shown.\n");
    streams.RefreshIfStale();
    EXPECT_TRUE(streams.All().empty());
}

}  // namespace
