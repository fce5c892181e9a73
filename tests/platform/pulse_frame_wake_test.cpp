// The frame loop draws only when woken, so every change the layer keeps for
// the window must wake it: against the real sound server of
// scripts/test-env.sh, with a counting wake in place of glfwPostEmptyEvent.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <future>
#include <thread>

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
        ASSERT_EQ(CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IMMDeviceEnumerator, enumerator.outVoid()),
                  S_OK);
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

    template <class Interface>
    Ref<Interface> Activate(const std::wstring& id, REFIID iid) {
        Ref<IMMDevice> device;
        EXPECT_EQ(enumerator->GetDevice(id.c_str(), device.out()), S_OK);
        Ref<Interface> object;
        if (device) {
            EXPECT_EQ(device->Activate(iid, CLSCTX_INPROC_SERVER, nullptr, object.outVoid()), S_OK);
        }
        return object;
    }

    Ref<IMMDeviceEnumerator> enumerator;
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
    // As the program's listener, a client sees the list changes.
    RecordingClient client;
    Registration registered(enumerator.get(), &client);
    ASSERT_EQ(registered.result, S_OK);
    // The layer has its mirror of the server, and nothing moves.
    Ref<IAudioEndpointVolume> volume =
        Activate<IAudioEndpointVolume>(L"sink:ovq_sink_2", IID_IAudioEndpointVolume);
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
    Ref<IAudioMeterInformation> meter =
        Activate<IAudioMeterInformation>(L"sink:ovq_sink_2", IID_IAudioMeterInformation);
    ASSERT_TRUE(meter);
    float peak = 0.0f;
    // Read, as a shown window does, so that the meter stays open.
    ASSERT_TRUE(Eventually([&] {
        meter->GetPeakValue(&peak);
        const std::vector<std::string> sources = RecordedSources();
        return std::find(sources.begin(), sources.end(), "ovq_sink_2.monitor") != sources.end();
    }));
    TakeWakes();

    std::thread tone([] {
        Shell("sox -q -n -t wav - synth 1 sine 440 2>/dev/null | paplay --device=ovq_sink_2");
    });
    EXPECT_TRUE(Eventually([&] {
        meter->GetPeakValue(&peak);
        return wakes.load() > 0 && peak > 0.1f;
    }));
    tone.join();
}

// Changes that come before the loop takes its messages ride on one wake, so
// a busy server cannot flood the window system with wake-ups.
TEST_F(PulseFrameWakeTest, ChangesBeforeTheLoopRunsShareOneWake) {
    Ref<IAudioEndpointVolume> volume =
        Activate<IAudioEndpointVolume>(L"sink:ovq_sink_2", IID_IAudioEndpointVolume);
    ASSERT_TRUE(volume);
    const auto keptVolumeIs = [&](float level) {
        return Eventually([&] {
            float kept = -1.0f;
            volume->GetMasterVolumeLevelScalar(&kept);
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

// A client that holds the delivery of a default change until released.
class HeldClient : public RecordingClient {
  public:
    HRESULT STDMETHODCALLTYPE OnDefaultDeviceChanged(EDataFlow flow, ERole role,
                                                     LPCWSTR id) override {
        if (!entered.exchange(true)) {
            reached.set_value();
            release.get_future().wait();
        }
        return RecordingClient::OnDefaultDeviceChanged(flow, role, id);
    }
    std::atomic<bool> entered{false};
    std::promise<void> reached;
    std::promise<void> release;
};

// The list a window shows is edited by the notification clients, so the wake
// for a list change comes once they have run.
TEST_F(PulseFrameWakeTest, AListChangeWakesTheLoopAfterTheClientsHaveRun) {
    HeldClient client;
    Registration registered(enumerator.get(), &client);
    ASSERT_EQ(registered.result, S_OK);
    std::future<void> reached = client.reached.get_future();
    // Released on every way out, before the registration waits for the client.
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
    // Whatever woke the loop so far came before the client ran.
    TakeWakes();
    releaser.Now();

    EXPECT_TRUE(Eventually([] { return wakes.load() > 0; }));
}

}  // namespace
