// The layer when the sound server is not there, and when it goes away and
// comes back: a private server of the test's own, killed as in a crash.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <utility>

#include "audio/audio_data.h"
#include "pulse_test_support.h"

namespace {

const std::vector<std::string> privateIds = {"sink:private_sink_1", "sink:private_sink_2",
                                             "source:private_source_1"};

constexpr AudioResult serviceNotRunning = static_cast<int32_t>(0x88890010);
constexpr AudioResult deviceInvalidated = static_cast<int32_t>(0x88890004);

std::vector<std::string> ListedIds(AudioEndpoints& service) {
    std::vector<std::string> ids;
    for (Flow flow : {Flow::playback, Flow::recording}) {
        for (const EndpointListing& listing : service.List(flow).endpoints) {
            if (listing.state == EndpointState::active) ids.push_back(listing.id);
        }
    }
    return ids;
}

std::unique_ptr<EndpointHandle> HandleOf(AudioEndpoints& service, const std::string& id) {
    for (EndpointListing& listing : service.List(Flow::playback).endpoints) {
        if (listing.id == id) return std::move(listing.handle);
    }
    return nullptr;
}

// As on Windows, the service is there before the sound server: empty lists,
// one line, and the devices reported added once a server comes.
TEST(PulseNoServerTest, CreationSucceedsAndTheDevicesComeWithALateServer) {
    PrivatePulseServer server(2, 1);  // named, not started yet
    testing::internal::CaptureStdout();
    std::unique_ptr<AudioEndpoints> service = StartService();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Waiting for a sound server: the lists fill once PulseAudio or PipeWire runs.\n");
    ASSERT_NE(service, nullptr);
    auto listener = std::make_shared<RecordingListener>();
    Registration registration(*service, listener);
    EXPECT_TRUE(ListedIds(*service).empty());
    EXPECT_FALSE(service->List(Flow::playback).defaults[0].has_value());
    EXPECT_EQ(service->SetDefault("sink:private_sink_2", Role::console).set, serviceNotRunning);

    ASSERT_TRUE(server.Start());
    for (const std::string& id : privateIds) {
        EXPECT_TRUE(listener->WaitFor(Notification::Kind::added, id)) << id;
    }
    // Reported once the mirror is whole: the lists and the defaults are there.
    EXPECT_EQ(ListedIds(*service), privateIds);
    EXPECT_TRUE(service->List(Flow::playback).defaults[0].has_value());
    EXPECT_EQ(service->SetDefault("sink:private_sink_2", Role::console).set, 0);
    EXPECT_TRUE(Eventually([&] { return server.Pactl("get-default-sink") == "private_sink_2"; }));
}

TEST(PulseRestartTest, ReportsEverythingRemovedThenReconnectsByItself) {
    PrivatePulseServer server(2, 1);
    ASSERT_TRUE(server.Start());
    std::unique_ptr<AudioEndpoints> service = StartService();
    ASSERT_NE(service, nullptr);
    auto listener = std::make_shared<RecordingListener>();
    Registration registration(*service, listener);
    ASSERT_EQ(registration.result, 0);
    ASSERT_EQ(ListedIds(*service), privateIds);

    // A handle from before the crash, as the model's records hold it.
    std::unique_ptr<EndpointHandle> endpoint = HandleOf(*service, "sink:private_sink_1");
    ASSERT_NE(endpoint, nullptr);
    float value = 0.0f;
    ASSERT_TRUE(Eventually([&] {
        endpoint->ReadPeak(value);
        return RecordedSources(server.PactlCommand()) ==
               std::vector<std::string>{"private_sink_1.monitor"};
    }));

    server.Kill();
    for (const std::string& id : privateIds) {
        EXPECT_TRUE(listener->WaitFor(Notification::Kind::removed, id)) << id;
    }
    EXPECT_TRUE(listener->WaitFor([](const Notification& n) {
        return n.kind == Notification::Kind::defaultChanged && n.flow == Flow::playback &&
               n.id.empty();
    }));

    // While it is away every call fails at once, none waits.
    EXPECT_TRUE(ListedIds(*service).empty());
    EXPECT_FALSE(service->List(Flow::playback).defaults[0].has_value());
    EXPECT_EQ(service->SetDefault("sink:private_sink_2", Role::console).set, serviceNotRunning);
    EXPECT_EQ(endpoint->ReadVolume(value), deviceInvalidated);
    EXPECT_EQ(endpoint->WriteVolume(0.5f), deviceInvalidated);
    EXPECT_EQ(endpoint->ReadPeak(value), deviceInvalidated);
    EXPECT_EQ(value, 0.0f);

    ASSERT_TRUE(server.Start());
    for (const std::string& id : privateIds) {
        EXPECT_TRUE(listener->WaitFor(Notification::Kind::added, id, 10s)) << id;
    }
    EXPECT_EQ(ListedIds(*service), privateIds);
    // The old handle works again, and the meter that was read reopens its stream.
    EXPECT_EQ(endpoint->ReadVolume(value), 0);
    EXPECT_EQ(value, 1.0f);
    EXPECT_TRUE(Eventually([&] {
        endpoint->ReadPeak(value);
        return RecordedSources(server.PactlCommand()) ==
               std::vector<std::string>{"private_sink_1.monitor"};
    }));
    EXPECT_EQ(service->SetDefault("sink:private_sink_2", Role::console).set, 0);
    EXPECT_TRUE(Eventually([&] { return server.Pactl("get-default-sink") == "private_sink_2"; }));
}

// A sink description of 64 KiB or more: libpulse connects, then fails with
// "Protocol error" reading the lists, as pactl does. One line says so, naming
// the error, and the server is tried again seldom, not twice a second.
TEST(PulseUnreadableServerTest, OneLineNamesTheErrorAndTheRetriesSlowDown) {
    PrivatePulseServer server(2, 1);
    ASSERT_TRUE(server.Start());
    testing::internal::CaptureStdout();
    std::unique_ptr<AudioEndpoints> service = StartService();
    ASSERT_NE(service, nullptr);
    ASSERT_EQ(ListedIds(*service), privateIds);

    // Added while the program runs, as a device plugged in.
    const std::string description(64 * 1024, 'D');
    ASSERT_NE(server.Pactl("load-module module-null-sink sink_name=private_long "
                           "sink_properties=device.description=" +
                           description),
              "");
    EXPECT_TRUE(Eventually([&] { return ListedIds(*service).empty(); }));
    const int before = server.Connections();
    // Over three seconds, where the retries came every half second.
    std::this_thread::sleep_for(3s);
    EXPECT_LE(server.Connections() - before, 1) << server.Connections() - before << " connections";
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "The sound server's devices could not be read (Protocol error); the lists stay "
              "empty and it is tried again every 10 seconds.\n");
}

}  // namespace

namespace {

// The model as the program runs it: start-up's audio steps, and a pass of
// the user-interface thread each time the test looks, as the frame loop does.
class PulseLiveModelTest : public testing::Test {
  protected:
    void CreateModel() {
        StartAudio(audio);
        ASSERT_NE(audio->endpoints, nullptr);
    }

    void TearDown() override {
        if (audio->endpoints != nullptr) audio->endpoints->StopListening();
        audio->listener.reset();
    }

    // "id name default" per record, playback then recording.
    std::string Shown() {
        audio->RebuildIfStale(StaleMark::Clock::now());
        DeviceLockGuard guard(audio->lock);
        std::string text;
        for (auto* list : {&audio->playbackDevices, &audio->recordingDevices}) {
            for (const AudioDevice& device : *list) {
                text += device.id + ' ' + device.name +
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

// Stopped by a signal, as the scheduler or a debugger stops a server: each
// switch is sent and none waits; the dots stay where the server has them,
// one line says it has not answered, and once it runs again both switches
// take effect in order and are confirmed, with no second line.
TEST_F(PulseLiveModelTest, SwitchesToAStoppedServerAreSentAndConfirmedOnceItRuns) {
    PrivatePulseServer server(3, 1);
    ASSERT_TRUE(server.Start());
    CreateModel();
    const std::string before = Shown();
    ASSERT_NE(before.find("private_sink_1 Private Sink 1 default"), std::string::npos) << before;

    server.Stop();
    const uint64_t first = audio->SetDefaultDevice("sink:private_sink_2", Role::console);
    const uint64_t second = audio->SetDefaultDevice("sink:private_sink_3", Role::console);
    EXPECT_NE(first, 0u);
    EXPECT_NE(second, 0u);
    // The next hotkey press goes on from the last switch asked for.
    EXPECT_EQ(audio->RequestedDefault(Flow::playback), "sink:private_sink_3");
    EXPECT_EQ(audio->RequestedDefault(Flow::recording), std::nullopt);

    // A pass of the user-interface thread: what it confirms and prints.
    std::vector<uint64_t> confirmed;
    std::string printed;
    const auto pass = [&] {
        testing::internal::CaptureStdout();
        for (uint64_t request : audio->TakeConfirmedSwitches()) confirmed.push_back(request);
        printed += testing::internal::GetCapturedStdout();
    };
    EXPECT_TRUE(Eventually(
        [&] {
            pass();
            return !printed.empty();
        },
        10s));
    EXPECT_EQ(printed,
              "The sound system has not confirmed the switch to \"Private Sink 3\" within 5 "
              "seconds; it is shown once it does.\n");
    EXPECT_TRUE(confirmed.empty());
    EXPECT_EQ(Shown(), before);

    server.Continue();
    EXPECT_TRUE(Eventually(
        [&] {
            pass();
            return confirmed.size() == 2;
        },
        10s));
    EXPECT_EQ(confirmed, (std::vector<uint64_t>{first, second}));
    EXPECT_EQ(server.Pactl("get-default-sink"), "private_sink_3");
    EXPECT_TRUE(Eventually([&] {
        return Shown().find("private_sink_3 Private Sink 3 default") != std::string::npos;
    })) << Shown();
    EXPECT_EQ(audio->RequestedDefault(Flow::playback), std::nullopt);
    pass();
    EXPECT_EQ(printed.find('\n'), printed.size() - 1) << printed;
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
