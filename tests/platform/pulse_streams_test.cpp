// The stream service against the real sound server of scripts/test-env.sh
// (PulseAudio) or pulse_on_pipewire.sh (PipeWire with WirePlumber), with
// paplay and pacat as the applications: sinks ovq_sink_1..3, sources
// ovq_source_1..2.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <pulse/pulseaudio.h>

#include "platform/audio_streams.h"
#include "pulse_test_support.h"

namespace {

constexpr AudioResult deviceInvalidated = static_cast<int32_t>(0x88890004);
constexpr AudioResult invalidArgument = static_cast<int32_t>(0x80070057);

bool OnPipeWire() {
    return Shell("pactl info").find("PipeWire") != std::string::npos;
}

// Tones made once per run: a loud one and silence, a minute each.
class Tones {
  public:
    static const Tones& Get() {
        static const Tones tones;
        return tones;
    }
    std::string loud;
    std::string silent;

  private:
    Tones() {
        char pattern[] = "/tmp/ovq-tones-XXXXXX";
        const std::string directory = mkdtemp(pattern);
        loud = directory + "/loud.wav";
        silent = directory + "/silent.wav";
        Shell("sox -n -r 48000 -c 2 -b 16 " + loud + " synth 60 sine 440 vol 0.5");
        Shell("sox -n -r 48000 -c 2 -b 16 " + silent + " synth 60 sine 440 vol 0");
    }
};

// A player (paplay, or pacat recording) that no one here wrote, killed by
// its PID at the end of the scope.
class Player {
  public:
    explicit Player(std::vector<std::string> arguments) {
        pid = fork();
        if (pid == 0) {
            // Ends with the test should the test end first (a crash), so that
            // nothing keeps its output open.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            std::vector<char*> argv;
            for (std::string& argument : arguments) argv.push_back(argument.data());
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
    }
    static Player Playing(const std::string& application, const std::string& icon,
                          const std::string& sink = "", bool loud = true) {
        std::vector<std::string> arguments{"paplay", "--property=application.name=" + application,
                                           "--property=application.icon_name=" + icon};
        if (!sink.empty()) arguments.push_back("--device=" + sink);
        arguments.push_back(loud ? Tones::Get().loud : Tones::Get().silent);
        return Player(arguments);
    }
    Player(Player&& other) noexcept : pid(other.pid) { other.pid = -1; }
    ~Player() { Stop(); }
    void Stop() {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
    pid_t pid = -1;
};

struct StreamNotice {
    enum class Kind { added, removed, moved, changed };
    Kind kind;
    std::string id;
    std::string endpointId;
};

class StreamRecorder : public AudioStreamListener {
  public:
    void OnStreamAdded(const std::string& id) override {
        Record({StreamNotice::Kind::added, id, {}});
    }
    void OnStreamRemoved(const std::string& id) override {
        Record({StreamNotice::Kind::removed, id, {}});
    }
    void OnStreamMoved(const std::string& id, const std::string& endpointId) override {
        Record({StreamNotice::Kind::moved, id, endpointId});
    }
    void OnStreamChanged(const std::string& id) override {
        Record({StreamNotice::Kind::changed, id, {}});
    }
    bool WaitFor(StreamNotice::Kind kind, const std::string& id, const std::string& endpoint = "") {
        std::unique_lock<std::mutex> lock(mutex);
        return arrived.wait_for(lock, 5s, [&] {
            return std::any_of(received.begin(), received.end(), [&](const StreamNotice& n) {
                return n.kind == kind && n.id == id &&
                       (endpoint.empty() || n.endpointId == endpoint);
            });
        });
    }

  private:
    void Record(StreamNotice notice) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            received.push_back(std::move(notice));
        }
        arrived.notify_all();
    }
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<StreamNotice> received;
};

class PulseStreamsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        AudioStreamsStart start = StartAudioStreams();
        ASSERT_EQ(start.create, 0);
        ASSERT_NE(start.streams, nullptr);
        EXPECT_TRUE(start.refusal.empty());
        streams = std::move(start.streams);
        ASSERT_EQ(streams->Listen(recorder), 0);
    }
    void TearDown() override {
        if (streams != nullptr) streams->StopListening();
    }

    // The first stream of the application, once it shows.
    std::optional<StreamListing> Find(const std::string& application, Flow flow = Flow::playback) {
        std::optional<StreamListing> found;
        Eventually([&] {
            for (StreamListing& listing : streams->List(flow)) {
                if (listing.application == application) {
                    found = std::move(listing);
                    return true;
                }
            }
            return false;
        });
        return found;
    }
    std::string EndpointOf(const std::string& id, Flow flow = Flow::playback) {
        for (const StreamListing& listing : streams->List(flow)) {
            if (listing.id == id) return listing.endpointId;
        }
        return "<gone>";
    }
    // The sink of the sink input pactl lists for the player.
    std::string PactlSinkOf(pid_t player) {
        return Shell(
            "pactl list sink-inputs | awk '/^Sink Input/{sink=\"\"} /Sink: /{sink=$2} "
            "/application.process.id = \"" +
            std::to_string(player) + "\"/{print sink}'");
    }
    std::string SinkName(const std::string& index) {
        return Shell("pactl list short sinks | awk '$1==\"" + index + "\"{print $2}'");
    }

    std::unique_ptr<AudioStreams> streams;
    std::shared_ptr<StreamRecorder> recorder = std::make_shared<StreamRecorder>();
};

TEST_F(PulseStreamsTest, ListsEachPlayerWithItsApplicationAndEndpoint) {
    Player tone = Player::Playing("Tone Maker", "audio-x-generic", "ovq_sink_2");
    std::optional<StreamListing> first = Find("Tone Maker");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->flow, Flow::playback);
    EXPECT_EQ(first->icon, "audio-x-generic");
    EXPECT_EQ(first->processId, static_cast<uint32_t>(tone.pid));
    EXPECT_FALSE(first->binary.empty());
    EXPECT_TRUE(Eventually([&] { return EndpointOf(first->id) == "sink:ovq_sink_2"; }));
    EXPECT_TRUE(recorder->WaitFor(StreamNotice::Kind::added, first->id));

    Player words = Player::Playing("Grüße 音楽 ✓", "multimedia-player", "ovq_sink_3");
    Player voice({"pacat", "--record", "--device=ovq_source_1",
                  "--property=application.name=Voice Notes", "/dev/null"});
    std::optional<StreamListing> second = Find("Grüße 音楽 ✓");
    ASSERT_TRUE(second);
    // PipeWire lists a stream before it links it to its sink.
    EXPECT_TRUE(Eventually([&] { return EndpointOf(second->id) == "sink:ovq_sink_3"; }));
    EXPECT_LT(first->order, second->order);  // first seen first
    std::optional<StreamListing> recording = Find("Voice Notes", Flow::recording);
    ASSERT_TRUE(recording);
    EXPECT_TRUE(Eventually(
        [&] { return EndpointOf(recording->id, Flow::recording) == "source:ovq_source_1"; }));

    tone.Stop();
    EXPECT_TRUE(recorder->WaitFor(StreamNotice::Kind::removed, first->id));
    EXPECT_EQ(EndpointOf(first->id), "<gone>");
    float value = 0.0f;
    EXPECT_EQ(first->handle->ReadVolume(value), deviceInvalidated);
    EXPECT_EQ(first->handle->WriteMute(true), deviceInvalidated);
}

// The endpoints' meters, our own streams' meters and another client's
// recording of a sink's monitor are no application's sound.
TEST_F(PulseStreamsTest, LeavesOutMetersAndMonitorRecordings) {
    Player tone = Player::Playing("Metered", "audio-x-generic", "ovq_sink_1");
    Player monitor({"pacat", "--record", "--device=ovq_sink_1.monitor",
                    "--property=application.name=Foreign Meter", "/dev/null"});
    std::optional<StreamListing> played = Find("Metered");
    ASSERT_TRUE(played);
    std::unique_ptr<AudioEndpoints> endpoints = StartService();
    ASSERT_NE(endpoints, nullptr);
    EndpointList list = endpoints->List(Flow::playback);
    ASSERT_FALSE(list.endpoints.empty());
    float peak = 0.0f;
    // Reading opens the endpoints' meters and the stream's own.
    ASSERT_TRUE(Eventually([&] {
        for (EndpointListing& endpoint : list.endpoints) endpoint.handle->ReadPeak(peak);
        played->handle->ReadPeak(peak);
        return RecordedSources().size() >= list.endpoints.size() + 2;
    })) << RecordedSources().size();
    std::this_thread::sleep_for(300ms);  // what is to come has come
    for (const StreamListing& listing : streams->List(Flow::recording)) {
        ADD_FAILURE() << "listed: " << listing.application << " " << listing.title;
    }
}

TEST_F(PulseStreamsTest, EachStreamHasItsOwnPeak) {
    Player loud = Player::Playing("Loud One", "audio-x-generic", "ovq_sink_1", true);
    Player quiet = Player::Playing("Quiet One", "audio-x-generic", "ovq_sink_1", false);
    std::optional<StreamListing> loudStream = Find("Loud One");
    std::optional<StreamListing> quietStream = Find("Quiet One");
    ASSERT_TRUE(loudStream && quietStream);
    float loudPeak = 0.0f;
    float quietPeak = 0.0f;
    EXPECT_TRUE(Eventually(
        [&] {
            loudStream->handle->ReadPeak(loudPeak);
            quietStream->handle->ReadPeak(quietPeak);
            return loudPeak > 0.2f;
        },
        10s))
        << loudPeak;  // a meter tied before its stream ran is tied again after a second
    EXPECT_LT(quietPeak, 0.01f);

    // Moved, it is metered where it plays now, by one meter still.
    const size_t meters = RecordedSources().size();
    ASSERT_EQ(streams->Move(loudStream->id, "sink:ovq_sink_2"), 0);
    ASSERT_TRUE(recorder->WaitFor(StreamNotice::Kind::moved, loudStream->id, "sink:ovq_sink_2"));
    std::this_thread::sleep_for(300ms);  // the old meter has ended
    EXPECT_TRUE(Eventually([&] {
        loudStream->handle->ReadPeak(loudPeak);
        quietStream->handle->ReadPeak(quietPeak);
        return loudPeak > 0.2f && RecordedSources().size() == meters;
    })) << loudPeak
        << " " << RecordedSources().size();
}

// A real source with a tone in it: what plays on sink 3, as a source.
class VoiceSource {
  public:
    VoiceSource()
        : module(Shell("pactl load-module module-remap-source master=ovq_sink_3.monitor "
                       "source_name=ovq_test_voice")),
          tone(Player::Playing("Voice Feed", "audio-x-generic", "ovq_sink_3")) {}
    ~VoiceSource() {
        tone.Stop();
        if (!module.empty()) Shell("pactl unload-module " + module);
    }
    std::string module;
    Player tone;
};

// A stream of our own making, to cork and uncork: paplay and pacat cannot.
// It starts corked.
class CorkableStream {
  public:
    CorkableStream(const std::string& application, Flow flow, const std::string& device)
        : loop(pa_threaded_mainloop_new()) {
        pa_threaded_mainloop_start(loop);
        pa_threaded_mainloop_lock(loop);
        context = pa_context_new(pa_threaded_mainloop_get_api(loop), application.c_str());
        pa_context_set_state_callback(context, Signal, loop);
        pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
        while (PA_CONTEXT_IS_GOOD(pa_context_get_state(context)) &&
               pa_context_get_state(context) != PA_CONTEXT_READY) {
            pa_threaded_mainloop_wait(loop);
        }
        const pa_sample_spec format{PA_SAMPLE_S16LE, 48000, 2};
        pa_proplist* properties = pa_proplist_new();
        pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, application.c_str());
        stream = pa_stream_new_with_proplist(context, "corkable", &format, nullptr, properties);
        pa_proplist_free(properties);
        pa_stream_set_state_callback(stream, Signal, loop);
        if (flow == Flow::playback) {
            pa_stream_connect_playback(stream, device.c_str(), nullptr, PA_STREAM_START_CORKED,
                                       nullptr, nullptr);
        } else {
            pa_stream_connect_record(stream, device.c_str(), nullptr, PA_STREAM_START_CORKED);
        }
        while (PA_STREAM_IS_GOOD(pa_stream_get_state(stream)) &&
               pa_stream_get_state(stream) != PA_STREAM_READY) {
            pa_threaded_mainloop_wait(loop);
        }
        pa_threaded_mainloop_unlock(loop);
    }
    ~CorkableStream() {
        pa_threaded_mainloop_lock(loop);
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
        pa_context_disconnect(context);
        pa_context_unref(context);
        pa_threaded_mainloop_unlock(loop);
        pa_threaded_mainloop_stop(loop);
        pa_threaded_mainloop_free(loop);
    }
    void Cork(bool corked) {
        pa_threaded_mainloop_lock(loop);
        pa_operation* operation = pa_stream_cork(stream, corked ? 1 : 0, nullptr, nullptr);
        if (operation != nullptr) pa_operation_unref(operation);
        pa_threaded_mainloop_unlock(loop);
    }

  private:
    static void Signal(pa_context*, void* loop) {
        pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
    }
    static void Signal(pa_stream*, void* loop) {
        pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
    }
    pa_threaded_mainloop* loop;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
};

// No meter can be tied to a recording stream: it reads its source's peak as
// the stream takes it, scaled by its volume, and nothing while it is muted.
TEST_F(PulseStreamsTest, ARecordingsPeakIsItsSourceAsItTakesIt) {
    VoiceSource voice;
    ASSERT_FALSE(voice.module.empty());
    Player taker({"pacat", "--record", "--device=ovq_test_voice",
                  "--property=application.name=Voice Taker", "/dev/null"});
    std::optional<StreamListing> recording = Find("Voice Taker", Flow::recording);
    ASSERT_TRUE(recording);
    float peak = 0.0f;
    EXPECT_TRUE(
        Eventually([&] { return recording->handle->ReadPeak(peak) == 0 && peak > 0.4f; }, 10s))
        << peak;  // the tone's amplitude is 0.5

    // At 50 % the amplitude is an eighth (the server's volumes are cubic).
    const std::string index = Shell(
        "pactl list source-outputs | awk '/^Source Output #/{i=substr($3,2)} "
        "/application.process.id = \"" +
        std::to_string(taker.pid) + "\"/{print i}'");
    ASSERT_FALSE(index.empty());
    Shell("pactl set-source-output-volume " + index + " 50%");
    EXPECT_TRUE(Eventually([&] {
        recording->handle->ReadPeak(peak);
        return peak > 0.04f && peak < 0.09f;
    })) << peak;

    Shell("pactl set-source-output-mute " + index + " 1");
    EXPECT_TRUE(Eventually([&] {
        recording->handle->ReadPeak(peak);
        return peak == 0.0f;
    })) << peak;
    Shell("pactl set-source-output-mute " + index + " 0");
    EXPECT_TRUE(Eventually([&] {
        recording->handle->ReadPeak(peak);
        return peak > 0.04f;
    })) << peak;
    // WirePlumber would give the application's next stream the same volume.
    Shell("pactl set-source-output-volume " + index + " 100%");
}

TEST_F(PulseStreamsTest, ACorkedRecordingReadsNothing) {
    VoiceSource voice;
    ASSERT_FALSE(voice.module.empty());
    Player taker({"pacat", "--record", "--device=ovq_test_voice",
                  "--property=application.name=Loud Taker", "/dev/null"});
    CorkableStream paused("Paused Taker", Flow::recording, "ovq_test_voice");
    std::optional<StreamListing> running = Find("Loud Taker", Flow::recording);
    std::optional<StreamListing> corked = Find("Paused Taker", Flow::recording);
    ASSERT_TRUE(running && corked);
    float runningPeak = 0.0f;
    float corkedPeak = 0.0f;
    // The source is loud: the running stream shows it, the corked one not.
    EXPECT_TRUE(Eventually(
        [&] {
            running->handle->ReadPeak(runningPeak);
            corked->handle->ReadPeak(corkedPeak);
            return runningPeak > 0.4f;
        },
        10s))
        << runningPeak;
    float loudestCorked = corkedPeak;
    Eventually(
        [&] {
            corked->handle->ReadPeak(corkedPeak);
            loudestCorked = std::max(loudestCorked, corkedPeak);
            return false;
        },
        500ms);  // both meters have had their data meanwhile
    EXPECT_EQ(loudestCorked, 0.0f);

    paused.Cork(false);
    EXPECT_TRUE(Eventually([&] {
        corked->handle->ReadPeak(corkedPeak);
        return corkedPeak > 0.4f;
    })) << corkedPeak;
}

// The meters the server lists as record streams of this program.
int ApplicationMeters() {
    return std::stoi(
        Shell("pactl list source-outputs | awk '/media.name = \"Application "
              "meter\"/{n++} END{print n+0}'"));
}

// A corked player sends its meter nothing: no meter is opened for it (one
// kept would be found silent and tied again, second by second) until it
// plays.
TEST_F(PulseStreamsTest, ACorkedPlayerGetsItsMeterWhenItPlays) {
    Player tone = Player::Playing("Loud Player", "audio-x-generic", "ovq_sink_1");
    CorkableStream paused("Paused Player", Flow::playback, "ovq_sink_1");
    std::optional<StreamListing> running = Find("Loud Player");
    std::optional<StreamListing> corked = Find("Paused Player");
    ASSERT_TRUE(running && corked);
    float runningPeak = 0.0f;
    float corkedPeak = 0.0f;
    // Once the running player's meter shows its tone, the corked player's
    // rows have been read as long: the server lists one meter.
    ASSERT_TRUE(Eventually(
        [&] {
            running->handle->ReadPeak(runningPeak);
            corked->handle->ReadPeak(corkedPeak);
            return runningPeak > 0.4f;
        },
        10s))
        << runningPeak;
    EXPECT_EQ(corkedPeak, 0.0f);
    EXPECT_EQ(ApplicationMeters(), 1);

    paused.Cork(false);
    EXPECT_TRUE(Eventually([&] {
        running->handle->ReadPeak(runningPeak);
        corked->handle->ReadPeak(corkedPeak);
        return ApplicationMeters() == 2;
    }));
}

TEST_F(PulseStreamsTest, VolumeAndMuteGoBothWays) {
    Player tone = Player::Playing("Adjusted", "audio-x-generic", "ovq_sink_1");
    std::optional<StreamListing> stream = Find("Adjusted");
    ASSERT_TRUE(stream);
    float level = 0.0f;
    // PipeWire gives a new stream its channels a moment after it lists it.
    EXPECT_TRUE(Eventually([&] { return stream->handle->ReadVolume(level) == 0 && level == 1.0f; }))
        << level;
    ASSERT_EQ(stream->handle->WriteVolume(0.5f), 0);
    ASSERT_EQ(stream->handle->WriteMute(true), 0);
    const std::string index = Shell(
        "pactl list sink-inputs | awk '/^Sink Input #/{i=substr($3,2)} "
        "/application.process.id = \"" +
        std::to_string(tone.pid) + "\"/{print i}'");
    ASSERT_FALSE(index.empty());
    EXPECT_TRUE(Eventually([&] {
        const std::string listed = Shell("pactl list sink-inputs");
        const size_t at = listed.find("Sink Input #" + index);
        const std::string block = listed.substr(at, listed.find("Properties", at) - at);
        return block.find("Mute: yes") != std::string::npos &&
               block.find(" 50% ") != std::string::npos;
    }));
    EXPECT_EQ(stream->handle->WriteVolume(1.5f), invalidArgument);

    Shell("pactl set-sink-input-volume " + index + " 25% && pactl set-sink-input-mute " + index +
          " 0");
    EXPECT_TRUE(recorder->WaitFor(StreamNotice::Kind::changed, stream->id));
    bool muted = true;
    EXPECT_TRUE(Eventually([&] {
        stream->handle->ReadVolume(level);
        stream->handle->ReadMute(muted);
        return std::abs(level - 0.25f) < 0.01f && !muted;
    })) << level;
}

TEST_F(PulseStreamsTest, AMoveElsewhereShowsAtOnceAndOursIsTheServers) {
    Player tone = Player::Playing("Mover", "audio-x-generic", "ovq_sink_1");
    std::optional<StreamListing> stream = Find("Mover");
    ASSERT_TRUE(stream);
    const std::string index = Shell(
        "pactl list sink-inputs | awk '/^Sink Input #/{i=substr($3,2)} "
        "/application.process.id = \"" +
        std::to_string(tone.pid) + "\"/{print i}'");
    Shell("pactl move-sink-input " + index + " ovq_sink_3");
    EXPECT_TRUE(recorder->WaitFor(StreamNotice::Kind::moved, stream->id, "sink:ovq_sink_3"));
    EXPECT_EQ(EndpointOf(stream->id), "sink:ovq_sink_3");

    ASSERT_EQ(streams->Move(stream->id, "sink:ovq_sink_2"), 0);
    EXPECT_TRUE(recorder->WaitFor(StreamNotice::Kind::moved, stream->id, "sink:ovq_sink_2"));
    EXPECT_EQ(SinkName(PactlSinkOf(tone.pid)), "ovq_sink_2");

    // Refused: another flow's endpoint, an id of no endpoint, a stream that is gone.
    EXPECT_EQ(streams->Move(stream->id, "source:ovq_source_1"), invalidArgument);
    EXPECT_EQ(streams->Move(stream->id, "no endpoint"), invalidArgument);
    tone.Stop();
    EXPECT_TRUE(recorder->WaitFor(StreamNotice::Kind::removed, stream->id));
    EXPECT_EQ(streams->Move(stream->id, "sink:ovq_sink_1"), deviceInvalidated);
}

// The server remembers the application's endpoint: its next stream, started
// with no device asked for, plays there.
TEST_F(PulseStreamsTest, TheApplicationsNextStreamStartsWhereItWasMoved) {
    std::string module;
    if (!OnPipeWire()) module = Shell("pactl load-module module-stream-restore");
    const std::string application = "Remembered " + std::to_string(getpid());
    {
        Player tone = Player::Playing(application, "audio-x-generic");
        std::optional<StreamListing> stream = Find(application);
        ASSERT_TRUE(stream);
        ASSERT_NE(stream->endpointId, "sink:ovq_sink_3");
        ASSERT_EQ(streams->Move(stream->id, "sink:ovq_sink_3"), 0);
        ASSERT_TRUE(recorder->WaitFor(StreamNotice::Kind::moved, stream->id, "sink:ovq_sink_3"));
        // WirePlumber keeps it a moment after the move.
        std::this_thread::sleep_for(500ms);
        tone.Stop();
        ASSERT_TRUE(recorder->WaitFor(StreamNotice::Kind::removed, stream->id));
    }
    Player again = Player::Playing(application, "audio-x-generic");
    std::optional<StreamListing> next = Find(application);
    ASSERT_TRUE(next);
    EXPECT_TRUE(Eventually([&] { return EndpointOf(next->id) == "sink:ovq_sink_3"; }))
        << EndpointOf(next->id);
    EXPECT_EQ(SinkName(PactlSinkOf(again.pid)), "ovq_sink_3");
    if (!module.empty()) Shell("pactl unload-module " + module);
}

// Hundreds of streams within seconds, some moved and metered as they go (at
// most 20 at once: PulseAudio takes 64 clients, and counts the dying): at
// the end nothing is left.
TEST_F(PulseStreamsTest, AStormLeavesNoStaleStream) {
    std::deque<Player> players;
    std::set<std::string> seen;
    for (int wave = 0; wave < 10; ++wave) {
        for (int i = 0; i < 20; ++i) {
            players.push_back(Player(
                {"pacat", "--playback", "--device=ovq_sink_" + std::to_string(1 + i % 3),
                 "--property=application.name=Storm " + std::to_string(i % 7), "/dev/zero"}));
            if (players.size() > 20) players.pop_front();
            if (i % 10 == 9) {
                for (StreamListing& listing : streams->List(Flow::playback)) {
                    float peak = 0.0f;
                    listing.handle->ReadPeak(peak);
                    listing.handle->WriteVolume(0.5f);
                    streams->Move(listing.id, "sink:ovq_sink_2");
                }
            }
        }
        // What the server has, and nothing more. (A server may refuse a
        // client now and then while the dying ones leave.)
        EXPECT_TRUE(Eventually(
            [&] {
                const std::vector<StreamListing> listed = streams->List(Flow::playback);
                const std::string count = Shell("pactl list short sink-inputs | wc -l");
                if (listed.size() != std::stoul(count)) return false;
                for (const StreamListing& listing : listed) seen.insert(listing.id);
                return true;
            },
            10s))
            << streams->List(Flow::playback).size();
    }
    EXPECT_GT(seen.size(), 100u);
    players.clear();
    EXPECT_TRUE(Eventually([&] { return streams->List(Flow::playback).empty(); }, 10s))
        << streams->List(Flow::playback).size();
    // The meters opened for them went with them.
    EXPECT_TRUE(Eventually([&] { return RecordedSources().empty(); }, 5s))
        << RecordedSources().size();
}

// A server that dies with streams playing: every stream is reported gone at
// once, and the streams of the new server come with new ids.
void ExpectStreamsComeBack(const std::function<void()>& kill, const std::function<void()>& start) {
    AudioStreamsStart started = StartAudioStreams();
    ASSERT_NE(started.streams, nullptr);
    AudioStreams& service = *started.streams;
    auto notices = std::make_shared<StreamRecorder>();
    ASSERT_EQ(service.Listen(notices), 0);
    std::string before;
    {
        Player tone = Player::Playing("Survivor", "audio-x-generic");
        ASSERT_TRUE(Eventually([&] { return service.List(Flow::playback).size() == 1; }));
        before = service.List(Flow::playback)[0].id;
        kill();
        EXPECT_TRUE(notices->WaitFor(StreamNotice::Kind::removed, before));
        EXPECT_TRUE(service.List(Flow::playback).empty());
    }
    start();
    Player again = Player::Playing("Survivor", "audio-x-generic");
    EXPECT_TRUE(Eventually([&] { return service.List(Flow::playback).size() == 1; }, 10s));
    for (const StreamListing& listing : service.List(Flow::playback)) {
        EXPECT_NE(listing.id, before);
    }
    service.StopListening();
}

TEST(PulseRestartTest, StreamsAreGoneAndComeBackWithTheServer) {
    PrivatePulseServer server(2, 1);
    ASSERT_TRUE(server.Start());
    ExpectStreamsComeBack([&] { server.Kill(); }, [&] { ASSERT_TRUE(server.Start()); });
}

TEST(PulseServerRestartTest, StreamsAreGoneAndComeBackWithTheServer) {
    const char* control = std::getenv("OVQ_SERVER_CONTROL");
    if (control == nullptr) GTEST_SKIP() << "no way to restart this server";
    ExpectStreamsComeBack(
        [&] { Shell(std::string(control) + " kill"); },
        [&] {
            Shell(std::string(control) + " start");
            Eventually([] { return Shell("pactl info").find("Server") != std::string::npos; }, 10s);
        });
}

}  // namespace
