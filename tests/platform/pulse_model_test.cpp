// The endpoint model as the program runs it, over the real sound server that
// scripts/test-env.sh starts: the lists, default switching, volume, peaks, and
// the listener kept current by the server's own events.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "audio/audio_data.h"
#include "pulse_test_support.h"

namespace {

// A copy of the fields a test compares, so that comparing and printing need no lock. The defaulted
// == covers every field, and comparing two vectors of rows also checks their order.
struct Row {
    std::string id;
    std::string name;
    uint32_t state;
    bool isDefault;  // for all three roles at once: the server has one default
    bool operator==(const Row&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it for failed comparisons and for
// PrintToString on a vector of rows.
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.id << " \"" << row.name << "\" " << row.state << (row.isDefault ? " default" : "");
}

// Start-up's audio steps, then both lists filled.
class PulseModelTest : public testing::Test {
  protected:
    // The server's defaults are read before the model starts, so TearDown can put back what was
    // there before the test. StartAudio must print nothing: its output is captured and compared
    // with the empty string. The fatal check on endpoints keeps the test body from running without
    // a service, but TearDown still runs then, which is why it tests the pointer again.
    void SetUp() override {
        savedSink = Shell("pactl get-default-sink");
        savedSource = Shell("pactl get-default-source");
        testing::internal::CaptureStdout();
        StartAudio(audio);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        ASSERT_NE(audio->endpoints, nullptr);
    }

    void TearDown() override {
        // The program never breaks the model's cycle with its listener; a test must.
        if (audio->endpoints != nullptr) audio->endpoints->StopListening();
        // StopListening makes the service let go of its listener, and this drops the model's own
        // reference. Both come before the modules are unloaded, so the model is no longer
        // listening when those devices go.
        audio->listener.reset();
        // Modules go before the defaults are restored: unloading the module behind the current
        // default makes the server choose another, which would undo a restore done earlier.
        for (const std::string& module : loadedModules) Shell("pactl unload-module " + module);
        RestoreDefaults(savedSink, savedSource);
        Shell("pactl set-sink-volume ovq_sink_1 100%");
    }

    // Copies the list under the model's lock, in list order. A row keeps just the console flag, so
    // the two expectations check that it speaks for the other roles as well.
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
    bool WithRecord(const std::vector<AudioDevice>& list, const std::string& id, F f) {
        // The record is valid only while the guard is held, so f must copy out what the caller
        // needs. A missing id gives false, the same answer as an f that refuses, so the two cases
        // look alike to the caller.
        DeviceLockGuard guard(audio->lock);
        for (const AudioDevice& device : list) {
            if (device.id == id) return f(device);
        }
        return false;
    }

    // Waits for check to hold while the user-interface thread's passes run
    // as the frame loop runs them: each takes the stale mark when it is due.
    bool Shown(const std::function<bool()>& check, std::chrono::milliseconds timeout = 5s) {
        // Each poll first gives the model a pass with the current time and then runs check, on the
        // test's own thread. Tests that use plain Eventually instead run no passes, so what they
        // see changes without a rebuild from here.
        return Eventually(
            [&] {
                audio->RebuildIfStale(StaleMark::Clock::now());
                return check();
            },
            timeout);
    }

    bool Listed(const std::vector<AudioDevice>& list, const std::string& id) {
        return WithRecord(list, id, [](const AudioDevice&) { return true; });
    }

    std::vector<std::string> Ids(const std::vector<AudioDevice>& list) {
        std::vector<std::string> ids;
        for (const Row& row : Rows(list)) ids.push_back(row.id);
        return ids;
    }

    // Records the module index at once, so TearDown unloads it even if a later fatal check ends
    // the test. An empty answer means nothing was loaded; it is handed back for the caller to
    // test.
    std::string Load(const std::string& arguments) {
        const std::string module = Shell("pactl load-module " + arguments);
        if (!module.empty()) loadedModules.push_back(module);
        return module;
    }

    std::shared_ptr<AudioData> audio = std::make_shared<AudioData>();
    std::string savedSink;
    std::string savedSource;
    std::vector<std::string> loadedModules;
};

TEST_F(PulseModelTest, BothListsHoldTheServersDevicesWithNamesStatesAndDefaults) {
    // The expected flags come from the defaults saved in SetUp, so the test holds whichever device
    // is the default. With savedSink "ovq_sink_2", just the second playback row expects the flag.
    const auto isDefault = [](const std::string& serverDefault, const char* name) {
        return serverDefault == name;
    };
    EXPECT_EQ(Rows(audio->playbackDevices),
              (std::vector<Row>{
                  {"sink:ovq_sink_1", "Test Sink 1", 1, isDefault(savedSink, "ovq_sink_1")},
                  {"sink:ovq_sink_2", "Test Sink 2", 1, isDefault(savedSink, "ovq_sink_2")},
                  {"sink:ovq_sink_3", "Test Sink 3", 1, isDefault(savedSink, "ovq_sink_3")}}));
    EXPECT_EQ(
        Rows(audio->recordingDevices),
        (std::vector<Row>{
            {"source:ovq_source_1", "Test Source 1", 1, isDefault(savedSource, "ovq_source_1")},
            {"source:ovq_source_2", "Test Source 2", 1, isDefault(savedSource, "ovq_source_2")}}));
}

// The id carries the model's prefix, while serverName is the bare name pactl prints, so the switch
// can be checked on the server independently of the model.
struct Switch {
    const char* name;
    const char* id;
    Role role;
    const char* pactlGet;
    const char* serverName;
};

class PulseModelSwitchTest : public PulseModelTest, public testing::WithParamInterface<Switch> {};

TEST_P(PulseModelSwitchTest, SetDefaultDeviceMovesTheServersDefaultAndTheFlags) {
    const Switch& s = GetParam();
    const bool playback = std::string(s.id).starts_with("sink:");
    // A reference, not a copy: each poll below must see the model's live list. The id's prefix
    // picks it, so "source:ovq_source_2" selects the recording list.
    const std::vector<AudioDevice>& list =
        playback ? audio->playbackDevices : audio->recordingDevices;

    audio->SetDefaultDevice(s.id, s.role);
    EXPECT_TRUE(Eventually([&] { return Shell(s.pactlGet) == s.serverName; }));
    // Through the listener: the server's default change notices move the flags.
    EXPECT_TRUE(Eventually([&] {
        // Both directions are checked: the target must carry the flag and every other row must
        // have lost it. A former default that is still marked keeps the wait going.
        for (const Row& row : Rows(list)) {
            if (row.isDefault != (row.id == s.id)) return false;
        }
        return true;
    })) << testing::PrintToString(Rows(list));
}

// The communications case shows that switching one role moves the server's single default, and
// with it the flags of the other roles.
INSTANTIATE_TEST_SUITE_P(
    Roles, PulseModelSwitchTest,
    testing::Values(Switch{"PlaybackDevice", "sink:ovq_sink_2", Role::console,
                           "pactl get-default-sink", "ovq_sink_2"},
                    Switch{"PlaybackCommunications", "sink:ovq_sink_3", Role::communications,
                           "pactl get-default-sink", "ovq_sink_3"},
                    Switch{"RecordingDevice", "source:ovq_source_2", Role::console,
                           "pactl get-default-source", "ovq_source_2"}),
    [](const testing::TestParamInfo<Switch>& info) { return info.param.name; });

TEST_F(PulseModelTest, AVolumeWrittenReadsBackAndTheServerAgrees) {
    float level = -1.0f;
    // Write and read happen under one hold of the lock, so the value must read back at once,
    // without waiting for the server. The starting level of -1 cannot pass for a level that was
    // read.
    ASSERT_TRUE(WithRecord(audio->playbackDevices, "sink:ovq_sink_1", [&](const AudioDevice& d) {
        WriteVolume(d, 0.25f);
        level = ReadVolume(d);
        return true;
    }));
    EXPECT_FLOAT_EQ(level, 0.25f);
    EXPECT_TRUE(Eventually([] {
        // grep -c counts lines, not channels. pactl prints the channels on one line, so the
        // expected count is 1 however many of them stand at 25%.
        return Shell("pactl get-sink-volume ovq_sink_1 | grep -c ' 25% '") == "1";
    })) << Shell("pactl get-sink-volume ovq_sink_1");
}

TEST_F(PulseModelTest, ThePeakRisesWhileATonePlaysAndFallsBackAfter) {
    const auto peak = [&] {
        float value = -1.0f;
        WithRecord(audio->playbackDevices, "sink:ovq_sink_1", [&](const AudioDevice& d) {
            value = ReadPeak(d);
            return true;
        });
        return value;
    };
    // Shell returns only when the two-second tone has played out, so it runs on its own thread
    // while this one polls the peak.
    std::thread tone([] {
        Shell("sox -q -n -t wav - synth 2 sine 440 2>/dev/null | paplay --device=ovq_sink_1");
    });
    // This must stay a non-fatal check: an ASSERT would return before join, and destroying a
    // joinable std::thread ends the process.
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
        // Asks the service, not the model, to know that the new sink has arrived. The model's list
        // must still hold 3 rows after that, and the explicit refresh brings it to 4.
        for (const EndpointListing& listing : audio->endpoints->List(Flow::playback).endpoints) {
            if (listing.id == "sink:ovq_extra") return true;
        }
        return false;
    }));
    EXPECT_EQ(Rows(audio->playbackDevices).size(), 3u);
    audio->RefreshDevices(audio->playbackDevices, Flow::playback);
    ASSERT_EQ(Rows(audio->playbackDevices).size(), 4u);

    // One notification per role: the three flags follow one after another.
    Shell("pactl set-default-sink ovq_extra");
    EXPECT_TRUE(Eventually([&] {
        return WithRecord(audio->playbackDevices, "sink:ovq_extra", [](const AudioDevice& d) {
            return d.isDefaultConsole && d.isDefaultMultimedia && d.isDefaultCommunications;
        });
    }));

    Shell("pactl unload-module " + module);
    // The module is already unloaded, so TearDown must not try its index again.
    loadedModules.clear();
    // No refresh is asked for here: a removal must take the record out of the list through the
    // listener alone, unlike the addition above.
    EXPECT_TRUE(Eventually([&] { return Rows(audio->playbackDevices).size() == 3u; }));
    EXPECT_FALSE(WithRecord(audio->playbackDevices, "sink:ovq_extra",
                            [](const AudioDevice&) { return true; }));
}

// A device plugged in shows without a refresh, with the dot when the server
// makes it the default; unplugged and plugged again, it comes back.
TEST_F(PulseModelTest, PlugsShowWithoutARefreshAndComeBack) {
    const std::string sinkArguments =
        "module-null-sink sink_name=ovq_plug sink_properties=device.description=Plug";
    const std::string sourceArguments =
        "module-remap-source master=ovq_source_1 source_name=ovq_plug_source "
        "source_properties=device.description=PlugSource";
    // The second round reuses the same names and so the same ids, which shows that the model takes
    // back an id it has dropped.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "plugged" : "plugged again");
        const std::string sink = Load(sinkArguments);
        const std::string source = Load(sourceArguments);
        ASSERT_FALSE(sink.empty() || source.empty());
        EXPECT_TRUE(Shown([&] {
            return Listed(audio->playbackDevices, "sink:ovq_plug") &&
                   Listed(audio->recordingDevices, "source:ovq_plug_source");
        }));

        Shell("pactl set-default-sink ovq_plug");
        EXPECT_TRUE(Shown([&] {
            return WithRecord(audio->playbackDevices, "sink:ovq_plug",
                              [](const AudioDevice& d) { return d.isDefaultConsole; });
        }));

        Shell("pactl unload-module " + source + "; pactl unload-module " + sink);
        loadedModules.clear();
        EXPECT_TRUE(Shown([&] {
            return !Listed(audio->playbackDevices, "sink:ovq_plug") &&
                   !Listed(audio->recordingDevices, "source:ovq_plug_source");
        }));
        // Unloading the default sink made the server choose another. Putting the saved defaults
        // back lets the second round start like the first.
        RestoreDefaults(savedSink, savedSource);
    }
}

// Runs one command of PulseAudio's command-line interface, listening on
// socketPath, and returns its answer once the server has closed the line.
std::string ServerCommand(const std::string& socketPath, const std::string& command) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // std::string::copy writes no terminator. The zeroed structure and the limit of one byte less
    // than the array keep a final zero, and a longer path would be cut off.
    socketPath.copy(address.sun_path, sizeof(address.sun_path) - 1);
    std::string answer;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
        const std::string line = command + "\n";
        if (write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size())) {
            // Closing the sending half tells the server that no more commands follow, while the
            // answer can still be read. The loop below ends when the server closes its side, or on
            // a read error.
            shutdown(fd, SHUT_WR);
            char buffer[256];
            for (ssize_t got; (got = read(fd, buffer, sizeof(buffer))) > 0;) {
                answer.append(buffer, static_cast<size_t>(got));
            }
        }
    } else {
        answer = "no connection";
    }
    close(fd);
    return answer;
}

// A name changed on the server shows without a refresh. PipeWire's pulse
// server has no way to rename a device from outside.
TEST_F(PulseModelTest, ARenameShows) {
    // The process id in the path keeps test processes running at the same time from sharing a
    // socket.
    const std::string socketPath = testing::TempDir() + "ovq-cli-" + std::to_string(getpid());
    if (Load("module-cli-protocol-unix socket=" + socketPath).empty()) {
        GTEST_SKIP() << "no command-line interface on this server";
    }
    // The quotes around the description keep its space inside one value. An answer without "fail",
    // even an empty one, counts as accepted; the wait on the list afterwards shows whether the
    // name really changed.
    const auto rename = [&](const std::string& description) {
        const std::string answer =
            ServerCommand(socketPath, "update-sink-proplist ovq_sink_2 device.description=\"" +
                                          description + "\"");
        return answer.find("fail") == std::string::npos && answer != "no connection";
    };
    ASSERT_TRUE(rename("Renamed Sink"));
    EXPECT_TRUE(Shown([&] {
        return WithRecord(audio->playbackDevices, "sink:ovq_sink_2",
                          [](const AudioDevice& d) { return d.name == "Renamed Sink"; });
    }));
    // Also the clean-up, since TearDown does not restore names and other tests expect "Test Sink
    // 2".
    ASSERT_TRUE(rename("Test Sink 2"));
    EXPECT_TRUE(Shown([&] {
        return WithRecord(audio->playbackDevices, "sink:ovq_sink_2",
                          [](const AudioDevice& d) { return d.name == "Test Sink 2"; });
    }));
}

// Many devices of one state keep one order across rebuilds, and one more
// comes in at the end of them instead of reshuffling the others.
TEST_F(PulseModelTest, FortySinksKeepTheirOrderAcrossRebuildsAndAPlug) {
    for (int i = 0; i < 40; ++i) {
        ASSERT_FALSE(Load("module-null-sink sink_name=ovq_many_" + std::to_string(i)).empty());
    }
    // The 3 sinks of the environment plus the 40 loaded here. The check is fatal because the loop
    // below indexes up to before[42].
    ASSERT_TRUE(Shown([&] { return Rows(audio->playbackDevices).size() == 43u; }));
    const std::vector<std::string> before = Ids(audio->playbackDevices);
    for (int i = 0; i < 40; ++i) {
        // The order is that of loading, not of the alphabet: ovq_many_10 belongs at index 13,
        // after ovq_many_9, where sorting by name would put it right after ovq_many_1.
        EXPECT_EQ(before[3 + i], "sink:ovq_many_" + std::to_string(i));
    }
    for (int rebuild = 0; rebuild < 10; ++rebuild) {
        audio->RefreshBothLists();
        ASSERT_EQ(Ids(audio->playbackDevices), before) << "rebuild " << rebuild;
    }

    ASSERT_FALSE(Load("module-null-sink sink_name=ovq_many_plug").empty());
    std::vector<std::string> after = before;
    after.push_back("sink:ovq_many_plug");
    EXPECT_TRUE(Shown([&] { return Ids(audio->playbackDevices) == after; }));
}

// Hundreds of plugs and unplugs while the user-interface thread runs its
// passes: the lists end as the server has them, defaults included.
TEST_F(PulseModelTest, AStormOfPlugsEndsWithTheServersLists) {
    std::atomic<bool> stormOver{false};
    // Stands in for the user-interface thread, with a pass about every 2 ms while this thread is
    // blocked in Shell. The atomic flag is what ends it.
    std::thread ui([&] {
        while (!stormOver) {
            audio->RebuildIfStale(StaleMark::Clock::now());
            std::this_thread::sleep_for(2ms);
        }
    });
    // The 150 rounds share three names, 50 rounds each, so ids keep vanishing and returning. Each
    // module is unloaded before the next is loaded. The loop keeps the indexes in m, which leaves
    // the last load's index as the output.
    const std::string last = Shell(
        "for i in $(seq 150); do "
        "m=$(pactl load-module module-null-sink sink_name=ovq_storm_$((i % 3))) && "
        "pactl unload-module $m; done; "
        "pactl load-module module-null-sink sink_name=ovq_storm_last");
    stormOver = true;
    // Joined before the fatal check, which could otherwise return with the thread still joinable.
    // From here on the passes run on this thread, inside Shown.
    ui.join();
    ASSERT_FALSE(last.empty());
    loadedModules.push_back(last);

    const auto serverIds = [](const char* kind, const char* prefix) {
        std::vector<std::string> ids;
        const std::string names =
            Shell(std::string("pactl list short ") + kind + " | cut -f2 | grep -v '\\.monitor$'");
        // Splits the names at newlines. The last one has none after it, so find gives npos and min
        // cuts that to the size: for "a\nb" the ends are 1 and 3, and at becomes 4, which stops
        // the loop.
        for (size_t at = 0; at < names.size();) {
            const size_t end = std::min(names.find('\n', at), names.size());
            ids.push_back(prefix + names.substr(at, end - at));
            at = end + 1;
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    // Both sides are sorted because only the set of devices matters here, not its order. A device
    // listed twice would still show as a difference.
    const auto sorted = [&](const std::vector<AudioDevice>& list) {
        std::vector<std::string> ids = Ids(list);
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    // The server is asked again on every poll, so the lists are compared with its present state
    // and not with a snapshot taken earlier.
    EXPECT_TRUE(Shown([&] {
        return sorted(audio->playbackDevices) == serverIds("sinks", "sink:") &&
               sorted(audio->recordingDevices) == serverIds("sources", "source:");
    })) << Shell("pactl list short sinks");
    // Which sink is the default after the storm is left to the server; the model only has to agree
    // with it.
    EXPECT_TRUE(WithRecord(audio->playbackDevices, "sink:" + Shell("pactl get-default-sink"),
                           [](const AudioDevice& d) { return d.isDefaultConsole; }));
}

}  // namespace
