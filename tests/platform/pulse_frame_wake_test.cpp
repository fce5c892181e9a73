// The frame loop draws only when woken, so every change the layer keeps for
// the window must wake it: against the real sound server of
// scripts/test-env.sh, with a counting wake in place of glfwPostEmptyEvent.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <future>
#include <thread>

#include "platform/frame_wake.h"
#include "platform/ui_messages.h"
#include "pulse_test_support.h"

namespace {

std::atomic<int> wakes{0};

void CountWake() {
    wakes.fetch_add(1);
}

class PulseFrameWakeTest : public testing::Test {
  protected:
    void SetUp() override {
        savedSink = Shell("pactl get-default-sink");
        savedSource = Shell("pactl get-default-source");
        service = StartService();
        ASSERT_NE(service, nullptr);
        SetFrameWake(CountWake);
    }

    void TearDown() override {
        SetFrameWake(nullptr);
        if (!loadedModule.empty()) Shell("pactl unload-module " + loadedModule);
        RestoreDefaults(savedSink, savedSource);
        Shell("pactl set-sink-volume ovq_sink_2 100%");
        Shell("pactl set-sink-mute ovq_sink_2 0");
    }

    // As the loop does before it builds a frame: later changes wake it again.
    static void TakeWakes() {
        DispatchPlatformMessages();
        wakes.store(0);
    }

    std::unique_ptr<EndpointHandle> Handle(const std::string& id) {
        for (EndpointListing& listing : service->List(Flow::playback).endpoints) {
            if (listing.id == id) return std::move(listing.handle);
        }
        ADD_FAILURE() << "not listed: " << id;
        return nullptr;
    }

    std::unique_ptr<AudioEndpoints> service;
    std::string savedSink, savedSource;

  public:
    std::string OtherSink() const {
        return savedSink == "ovq_sink_3" ? "ovq_sink_2" : "ovq_sink_3";
    }
    std::string loadedModule;
};

struct ChangeCase {
    const char* name;
    void (*change)(PulseFrameWakeTest& test);
};

void PrintTo(const ChangeCase& c, std::ostream* out) {
    *out << c.name;
}

class PulseFrameWakeChangeTest : public PulseFrameWakeTest,
                                 public testing::WithParamInterface<ChangeCase> {};

TEST_P(PulseFrameWakeChangeTest, AChangeMadeElsewhereWakesTheLoop) {
    // As the program's listener, a listener sees the list changes.
    Registration registered(*service, std::make_shared<RecordingListener>());
    ASSERT_EQ(registered.result, 0);
    // The layer has its mirror of the server, and nothing moves.
    std::unique_ptr<EndpointHandle> volume = Handle("sink:ovq_sink_2");
    ASSERT_TRUE(volume);
    TakeWakes();

    GetParam().change(*this);

    EXPECT_TRUE(Eventually([] { return wakes.load() > 0; }));
}

INSTANTIATE_TEST_SUITE_P(
    Changes, PulseFrameWakeChangeTest,
    testing::Values(
        ChangeCase{"Volume",
                   [](PulseFrameWakeTest&) { Shell("pactl set-sink-volume ovq_sink_2 40%"); }},
        ChangeCase{"Mute", [](PulseFrameWakeTest&) { Shell("pactl set-sink-mute ovq_sink_2 1"); }},
        ChangeCase{
            "Default",
            [](PulseFrameWakeTest& test) { Shell("pactl set-default-sink " + test.OtherSink()); }},
        ChangeCase{"DeviceAdded",
                   [](PulseFrameWakeTest& test) {
                       test.loadedModule =
                           Shell("pactl load-module module-null-sink sink_name=ovq_wake");
                   }}),
    [](const testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

TEST_F(PulseFrameWakeTest, ATonePlayingIntoAMeteredSinkWakesTheLoop) {
    std::unique_ptr<EndpointHandle> meter = Handle("sink:ovq_sink_2");
    ASSERT_TRUE(meter);
    float peak = 0.0f;
    // Read, as a shown window does, so that the meter stays open.
    ASSERT_TRUE(Eventually([&] {
        meter->ReadPeak(peak);
        const std::vector<std::string> sources = RecordedSources();
        return std::find(sources.begin(), sources.end(), "ovq_sink_2.monitor") != sources.end();
    }));
    TakeWakes();

    std::thread tone([] {
        Shell("sox -q -n -t wav - synth 1 sine 440 2>/dev/null | paplay --device=ovq_sink_2");
    });
    EXPECT_TRUE(Eventually([&] {
        meter->ReadPeak(peak);
        return wakes.load() > 0 && peak > 0.1f;
    }));
    tone.join();
}

// Changes that come before the loop takes its messages ride on one wake, so
// a busy server cannot flood the window system with wake-ups.
TEST_F(PulseFrameWakeTest, ChangesBeforeTheLoopRunsShareOneWake) {
    std::unique_ptr<EndpointHandle> volume = Handle("sink:ovq_sink_2");
    ASSERT_TRUE(volume);
    const auto keptVolumeIs = [&](float level) {
        return Eventually([&] {
            float kept = -1.0f;
            volume->ReadVolume(kept);
            return std::fabs(kept - level) < 0.01f;
        });
    };
    TakeWakes();

    Shell("pactl set-sink-volume ovq_sink_2 40%");
    ASSERT_TRUE(keptVolumeIs(0.4f));
    Shell("pactl set-sink-volume ovq_sink_2 60%");
    ASSERT_TRUE(keptVolumeIs(0.6f));
    EXPECT_EQ(wakes.load(), 1);

    TakeWakes();
    Shell("pactl set-sink-volume ovq_sink_2 80%");
    EXPECT_TRUE(Eventually([] { return wakes.load() == 1; }));
}

// A listener that holds the delivery of a default change until released.
class HeldListener : public RecordingListener {
  public:
    void OnDefaultChanged(Flow flow, Role role, const std::optional<std::string>& id) override {
        if (!entered.exchange(true)) {
            reached.set_value();
            release.get_future().wait();
        }
        RecordingListener::OnDefaultChanged(flow, role, id);
    }
    std::atomic<bool> entered{false};
    std::promise<void> reached;
    std::promise<void> release;
};

// The list a window shows is edited by the listener, so the wake for a list
// change comes once it has run.
TEST_F(PulseFrameWakeTest, AListChangeWakesTheLoopAfterTheListenerHasRun) {
    auto listener = std::make_shared<HeldListener>();
    HeldListener& client = *listener;
    Registration registered(*service, listener);
    ASSERT_EQ(registered.result, 0);
    std::future<void> reached = client.reached.get_future();
    // Released on every way out, before the registration stops the notices.
    struct Releaser {
        std::promise<void>& release;
        bool done = false;
        void Now() {
            if (!done) release.set_value();
            done = true;
        }
        ~Releaser() { Now(); }
    } releaser{client.release};

    Shell("pactl set-default-sink " + OtherSink());
    ASSERT_EQ(reached.wait_for(5s), std::future_status::ready);
    // Whatever woke the loop so far came before the listener ran.
    TakeWakes();
    releaser.Now();

    EXPECT_TRUE(Eventually([] { return wakes.load() > 0; }));
}

}  // namespace
