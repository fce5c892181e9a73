// The audio endpoint service against the real sound server that scripts/test-env.sh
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
    std::string id;
    std::string name;
    uint32_t state;
    bool operator==(const Listed&) const = default;
};

void PrintTo(const Listed& listed, std::ostream* out) {
    *out << listed.id << " \"" << listed.name << "\" " << listed.state;
}

std::vector<Listed> List(AudioEndpoints& service, Flow flow) {
    std::vector<Listed> listed;
    EndpointList list = service.List(flow);
    EXPECT_EQ(list.enumerate, 0);
    EXPECT_EQ(list.count, 0);
    for (const EndpointListing& endpoint : list.endpoints) {
        EXPECT_TRUE(endpoint.failures.empty()) << endpoint.id;
        listed.push_back({endpoint.id, endpoint.name.value_or("<no name>"), endpoint.state});
    }
    return listed;
}

std::string DefaultId(AudioEndpoints& service, Flow flow, Role role) {
    return service.List(flow).defaults[static_cast<int>(role)].value_or("");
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
    Flow flow;
    const char* kind;  // "sink" or "source", as pactl says it
    std::vector<Listed> listed;
    std::string prefix;
    std::string extraModule;  // a device the test loads
    std::string extraModuleOnPipeWire;
    std::string extraId;
};

void PrintTo(const Direction& direction, std::ostream* out) {
    *out << direction.name;
}

bool OnPipeWire() {
    return Shell("pactl info").find("PipeWire") != std::string::npos;
}

const Direction render{"Render",
                       Flow::playback,
                       "sink",
                       {{"sink:ovq_sink_1", "Test Sink 1", EndpointState::active},
                        {"sink:ovq_sink_2", "Test Sink 2", EndpointState::active},
                        {"sink:ovq_sink_3", "Test Sink 3", EndpointState::active}},
                       "sink:",
                       "module-null-sink sink_name=ovq_extra "
                       "sink_properties=device.description=Extra",
                       "module-null-sink sink_name=ovq_extra "
                       "sink_properties=device.description=Extra",
                       "sink:ovq_extra"};

const Direction capture{"Capture",
                        Flow::recording,
                        "source",
                        {{"source:ovq_source_1", "Test Source 1", EndpointState::active},
                         {"source:ovq_source_2", "Test Source 2", EndpointState::active}},
                        "source:",
                        "module-null-source source_name=ovq_extra description=Extra",
                        // No module-null-source there: a virtual source is a null sink's kind.
                        "module-null-sink media.class=Audio/Source/Virtual sink_name=ovq_extra "
                        "sink_properties=device.description=Extra",
                        "source:ovq_extra"};

class PulseLayerTest : public testing::Test {
  protected:
    void SetUp() override {
        savedSink = Shell("pactl get-default-sink");
        savedSource = Shell("pactl get-default-source");
        service = StartService();
        ASSERT_NE(service, nullptr);
        registration.emplace(*service, listener);
        ASSERT_EQ(registration->result, 0);
    }

    void TearDown() override {
        registration.reset();
        for (const std::string& module : loadedModules) Shell("pactl unload-module " + module);
        RestoreDefaults(savedSink, savedSource);
        for (const Direction* direction : {&render, &capture}) {
            for (const Listed& listed : direction->listed) {
                const std::string name = listed.id.substr(direction->prefix.size());
                Shell(std::string("pactl set-") + direction->kind + "-volume " + name + " 100%");
                Shell(std::string("pactl set-") + direction->kind + "-mute " + name + " 0");
            }
        }
    }

    // The handle of a listed endpoint.
    std::unique_ptr<EndpointHandle> Handle(const std::string& id) {
        for (Flow flow : {Flow::playback, Flow::recording}) {
            for (EndpointListing& listing : service->List(flow).endpoints) {
                if (listing.id == id) return std::move(listing.handle);
            }
        }
        ADD_FAILURE() << "not listed: " << id;
        return nullptr;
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

    std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();
    std::unique_ptr<AudioEndpoints> service;
    std::optional<Registration> registration;
    std::string savedSink;
    std::string savedSource;
    std::vector<std::string> loadedModules;
};

class PulseDirectionTest : public PulseLayerTest, public testing::WithParamInterface<Direction> {};

TEST_P(PulseDirectionTest, ListsTheServersDevicesWithNamesAndDefaults) {
    const Direction& d = GetParam();
    // Nothing else: no monitors, no cards, nothing gone.
    EXPECT_EQ(List(*service, d.flow), d.listed);

    const std::string serverDefault = d.prefix + Shell(std::string("pactl get-default-") + d.kind);
    for (Role role : {Role::console, Role::multimedia, Role::communications}) {
        EXPECT_EQ(DefaultId(*service, d.flow, role), serverDefault) << static_cast<int>(role);
    }
}

TEST_P(PulseDirectionTest, SetDefaultMovesTheServersDefault) {
    const Direction& d = GetParam();
    // Not the default already, whatever an earlier test left: the change must
    // be one the server reports.
    const std::string current = d.prefix + Shell(std::string("pactl get-default-") + d.kind);
    const std::string target = d.listed[1].id != current ? d.listed[1].id : d.listed[0].id;

    const DefaultSwitchResult result = service->SetDefault(target, Role::communications);
    ASSERT_EQ(result.create, 0);
    ASSERT_EQ(result.set, 0);
    ASSERT_TRUE(result.pending);
    EXPECT_EQ(listener->WaitForAnswer(result.ticket), 0);
    EXPECT_TRUE(Eventually(
        [&] { return d.prefix + Shell(std::string("pactl get-default-") + d.kind) == target; }));
    for (Role role : {Role::console, Role::multimedia, Role::communications}) {
        EXPECT_TRUE(Eventually([&] { return DefaultId(*service, d.flow, role) == target; }))
            << static_cast<int>(role);
        EXPECT_TRUE(listener->WaitFor([&](const Notification& n) {
            return n.kind == Notification::Kind::defaultChanged && n.flow == d.flow &&
                   n.role == role && n.id == target;
        })) << static_cast<int>(role);
    }

    // Sent, and refused by the server.
    const DefaultSwitchResult missing =
        service->SetDefault(d.prefix + "no_such_device", Role::console);
    EXPECT_EQ(missing.set, 0);
    EXPECT_EQ(listener->WaitForAnswer(missing.ticket),
              static_cast<int32_t>(0x80070490));  // not found
    // Never sent.
    const DefaultSwitchResult invalid = service->SetDefault("not an id", Role::console);
    EXPECT_EQ(invalid.set, static_cast<int32_t>(0x80070057));  // invalid argument
    EXPECT_FALSE(invalid.pending);
}

TEST_P(PulseDirectionTest, VolumeScalarIsTheServersVolumeOverNorm) {
    const Direction& d = GetParam();
    const std::string id = d.listed[0].id;
    const std::string name = id.substr(d.prefix.size());
    const std::string get = std::string("pactl get-") + d.kind + "-volume " + name;
    const std::string set = std::string("pactl set-") + d.kind + "-volume " + name + " ";
    std::unique_ptr<EndpointHandle> volume = Handle(id);
    ASSERT_NE(volume, nullptr);
    ASSERT_TRUE(volume->HasVolume());
    float level = -1.0f;

    // Our write reads back at once, and the server agrees.
    ASSERT_EQ(volume->WriteVolume(0.25f), 0);
    ASSERT_EQ(volume->ReadVolume(level), 0);
    EXPECT_FLOAT_EQ(level, 0.25f);
    EXPECT_TRUE(Eventually([&] {
        return ChannelVolumes(Shell(get)) == std::vector<long>{16384, 16384};
    })) << Shell(get);

    // A change made elsewhere reaches the kept level, with a notice.
    listener->Clear();
    Shell(set + "60%");
    EXPECT_TRUE(Eventually([&] {
        volume->ReadVolume(level);
        return std::abs(level - 0.6f) < 0.001f;
    })) << level;
    EXPECT_TRUE(listener->WaitFor(Notification::Kind::volumeChanged, id));

    // The loudest channel is the level, and a write keeps the balance.
    Shell(set + "40% 80%");
    EXPECT_TRUE(Eventually([&] {
        volume->ReadVolume(level);
        return std::abs(level - 0.8f) < 0.001f;
    })) << level;
    ASSERT_EQ(volume->WriteVolume(0.4f), 0);
    EXPECT_TRUE(Eventually([&] {
        const std::vector<long> channels = ChannelVolumes(Shell(get));
        return channels.size() == 2 && std::abs(channels[0] - 13107) <= 2 &&
               std::abs(channels[1] - 26214) <= 2;
    })) << Shell(get);

    // Past 100 % as far as the desktop's mixers go, no further.
    ASSERT_EQ(volume->WriteVolume(1.48f), 0);
    EXPECT_TRUE(Eventually([&] { return Shell(get).find(" 148% ") != std::string::npos; }))
        << Shell(get);
    ASSERT_EQ(volume->WriteVolume(VolumeCeiling()), 0);
    for (float invalid : {-0.1f, VolumeCeiling() + 0.01f, std::nanf("")}) {
        EXPECT_EQ(volume->WriteVolume(invalid), static_cast<int32_t>(0x80070057)) << invalid;
    }
}

TEST_P(PulseDirectionTest, MuteIsTheServersAndABoostReadsAboveOne) {
    const Direction& d = GetParam();
    const std::string id = d.listed[0].id;
    const std::string name = id.substr(d.prefix.size());
    const auto command = [&](const char* verb, const char* what) {
        return std::string("pactl ") + verb + "-" + d.kind + "-" + what + " " + name;
    };
    std::unique_ptr<EndpointHandle> volume = Handle(id);
    ASSERT_NE(volume, nullptr);
    bool muted = true;
    ASSERT_EQ(volume->ReadMute(muted), 0);
    EXPECT_FALSE(muted);

    // Our write reads back at once, and the server agrees.
    ASSERT_EQ(volume->WriteMute(true), 0);
    ASSERT_EQ(volume->ReadMute(muted), 0);
    EXPECT_TRUE(muted);
    EXPECT_TRUE(Eventually([&] { return Shell(command("get", "mute")) == "Mute: yes"; }));

    // A change made elsewhere reaches the kept value.
    Shell(command("set", "mute") + " 0");
    EXPECT_TRUE(Eventually([&] {
        volume->ReadMute(muted);
        return !muted;
    }));

    // Boosted past 100 %, as the desktop's mixer allows: read as it is.
    Shell(command("set", "volume") + " 150%");
    float level = 0.0f;
    EXPECT_TRUE(Eventually([&] {
        volume->ReadVolume(level);
        return std::abs(level - 1.5f) < 0.001f;
    })) << level;
}

TEST_P(PulseDirectionTest, AddedRemovedAndDefaultChangesReachTheListener) {
    const Direction& d = GetParam();
    const std::string module = Load(OnPipeWire() ? d.extraModuleOnPipeWire : d.extraModule);
    ASSERT_FALSE(module.empty());
    ASSERT_TRUE(listener->WaitFor(Notification::Kind::added, d.extraId));
    std::vector<Listed> expected = d.listed;
    expected.push_back({d.extraId, "Extra", EndpointState::active});
    EXPECT_EQ(List(*service, d.flow), expected);

    Shell(std::string("pactl set-default-") + d.kind + " ovq_extra");
    for (Role role : {Role::console, Role::multimedia, Role::communications}) {
        EXPECT_TRUE(listener->WaitFor([&](const Notification& n) {
            return n.kind == Notification::Kind::defaultChanged && n.flow == d.flow &&
                   n.role == role && n.id == d.extraId;
        })) << static_cast<int>(role);
    }

    std::unique_ptr<EndpointHandle> handle = Handle(d.extraId);
    ASSERT_NE(handle, nullptr);
    Unload(module);
    ASSERT_TRUE(listener->WaitFor(Notification::Kind::removed, d.extraId));
    // The server picks another default, which is announced too.
    EXPECT_TRUE(listener->WaitFor([&](const Notification& n) {
        return n.kind == Notification::Kind::defaultChanged && n.flow == d.flow &&
               n.role == Role::console && n.id != d.extraId && !n.id.empty();
    }));
    EXPECT_EQ(List(*service, d.flow), d.listed);
    // A handle of a device that is gone fails cleanly.
    float level = 0.0f;
    EXPECT_EQ(handle->ReadVolume(level), static_cast<int32_t>(0x88890004));
    EXPECT_EQ(handle->WriteVolume(0.5f), static_cast<int32_t>(0x88890004));

    for (const Notification& n : listener->Received()) {
        EXPECT_EQ(n.id.find("monitor"), std::string::npos) << n.id;
    }
}

INSTANTIATE_TEST_SUITE_P(Directions, PulseDirectionTest, testing::Values(render, capture),
                         [](const testing::TestParamInfo<Direction>& info) {
                             return info.param.name;
                         });

struct Metered {
    const char* name;
    std::string id;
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
        ASSERT_TRUE(listener->WaitFor(Notification::Kind::added, m.id));
    }
    std::unique_ptr<EndpointHandle> meter = Handle(m.id);
    ASSERT_NE(meter, nullptr);
    ASSERT_TRUE(meter->HasMeter());
    float peak = -1.0f;
    ASSERT_EQ(meter->ReadPeak(peak), 0);
    EXPECT_EQ(peak, 0.0f);  // nothing has arrived yet

    std::thread tone([&] {
        Shell(std::string("sox -q -n -t wav - synth 2 sine 440 2>/dev/null | paplay --device=") +
              m.playInto);
    });
    // Read as the table does, once a frame.
    EXPECT_TRUE(Eventually([&] { return meter->ReadPeak(peak) == 0 && peak > 0.1f; })) << peak;
    tone.join();
    EXPECT_TRUE(Eventually([&] { return meter->ReadPeak(peak) == 0 && peak < 0.01f; })) << peak;
}

INSTANTIATE_TEST_SUITE_P(
    Endpoints, PulseMeterTest,
    testing::Values(Metered{"Sink", "sink:ovq_sink_1", "ovq_sink_1", ""},
                    // A recording endpoint that hears what plays into a sink.
                    Metered{"Source", "source:ovq_heard", "ovq_sink_3",
                            "module-remap-source master=ovq_sink_3.monitor source_name=ovq_heard "
                            "source_properties=device.description=Heard"}),
    [](const testing::TestParamInfo<Metered>& info) { return info.param.name; });

TEST_F(PulseLayerTest, MeterStreamsOpenOnReadAndCloseWhenNobodyReads) {
    using Sources = std::vector<std::string>;
    // A meter of an earlier test's process may still be closing.
    ASSERT_TRUE(Eventually([] { return RecordedSources().empty(); }));
    std::unique_ptr<EndpointHandle> sinkMeter = Handle("sink:ovq_sink_2");
    std::unique_ptr<EndpointHandle> sourceMeter = Handle("source:ovq_source_1");
    ASSERT_NE(sinkMeter, nullptr);
    ASSERT_NE(sourceMeter, nullptr);
    float peak = 0.0f;

    // A sink is metered on its monitor, a source on itself; the meters of the
    // listing that nobody reads close.
    EXPECT_TRUE(Eventually([&] {
        sinkMeter->ReadPeak(peak);
        sourceMeter->ReadPeak(peak);
        return RecordedSources() == Sources{"ovq_sink_2.monitor", "ovq_source_1"};
    })) << testing::PrintToString(RecordedSources());

    // Within a second of the last read, as of the last frame a window drew
    // before it was minimised.
    sinkMeter->ReadPeak(peak);
    sourceMeter->ReadPeak(peak);
    const auto lastRead = std::chrono::steady_clock::now();
    EXPECT_TRUE(Eventually([&] { return RecordedSources().empty(); }, 5s));
    const auto closedAfter = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - lastRead);
    EXPECT_LE(closedAfter.count(), 1000) << "closed " << closedAfter.count() << " ms after";
    // The next read opens it again.
    EXPECT_TRUE(Eventually([&] {
        sinkMeter->ReadPeak(peak);
        return RecordedSources() == Sources{"ovq_sink_2.monitor"};
    }));
}

// The model's handlers take its lock, which the user-interface thread may
// hold while it waits for the server; that must not deadlock.
TEST_F(PulseLayerTest, HandlersMayWaitForALockHeldAcrossACallToTheServer) {
    // The lock lives with the listener, which a notice still running when
    // the test ends keeps alive.
    struct LockingListener : RecordingListener {
        std::mutex modelLock;
        void OnDefaultChanged(Flow flow, Role role, const std::optional<std::string>& id) override {
            std::lock_guard<std::mutex> lock(modelLock);
            RecordingListener::OnDefaultChanged(flow, role, id);
        }
    };
    auto locking = std::make_shared<LockingListener>();
    Registration registered(*service, locking);
    ASSERT_EQ(registered.result, 0);

    for (const char* target : {"sink:ovq_sink_3", "sink:ovq_sink_2"}) {
        std::lock_guard<std::mutex> lock(locking->modelLock);
        EXPECT_EQ(service->SetDefault(target, Role::console).set, 0);
    }
    EXPECT_TRUE(locking->WaitFor(Notification::Kind::defaultChanged, "sink:ovq_sink_2"));
}

TEST_F(PulseLayerTest, TheServiceHoldsItsListenerUntilItStopsListening) {
    auto other = std::make_shared<RecordingListener>();
    ASSERT_EQ(service->Listen(other), 0);
    EXPECT_EQ(other.use_count(), 2);
    service->StopListening();
    EXPECT_EQ(other.use_count(), 1);
}

// The kind follows the properties the device was made with; the test sinks,
// made with none, are of no known kind.
TEST_F(PulseLayerTest, AnEndpointsKindIsWhatItsPropertiesSay) {
    struct Made {
        const char* name;
        const char* properties;
        FormFactor kind;
        bool bluetooth;
    };
    const Made made[] = {
        {"ovq_kind_headphones", "device.form_factor=headphone", FormFactor::headphones, false},
        {"ovq_kind_headset", "device.icon_name=audio-headset-bluetooth device.bus=bluetooth",
         FormFactor::headset, true},
        {"ovq_kind_display", "device.profile.name=hdmi-stereo", FormFactor::hdmi, false},
    };
    for (const Made& m : made) {
        ASSERT_FALSE(Load(std::string("module-null-sink sink_name=") + m.name +
                          " 'sink_properties=\"" + m.properties + "\"'")
                         .empty())
            << m.name;
        ASSERT_TRUE(listener->WaitFor(Notification::Kind::added, std::string("sink:") + m.name));
    }
    const EndpointList list = service->List(Flow::playback);
    auto find = [&](const std::string& id) -> const EndpointListing* {
        for (const EndpointListing& listing : list.endpoints) {
            if (listing.id == id) return &listing;
        }
        return nullptr;
    };
    for (const Made& m : made) {
        const EndpointListing* listing = find(std::string("sink:") + m.name);
        ASSERT_NE(listing, nullptr) << m.name;
        EXPECT_EQ(listing->formFactor, m.kind) << m.name;
        EXPECT_EQ(listing->bluetooth, m.bluetooth) << m.name;
    }
    const EndpointListing* plain = find("sink:ovq_sink_1");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->formFactor, FormFactor::unknown);
    EXPECT_FALSE(plain->bluetooth);
}

}  // namespace
