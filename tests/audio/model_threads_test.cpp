// Notification threads against the user-interface thread's rebuilds (asked
// for, and brought by the stale mark they set), walks and default switches,
// under the model's lock. Run under TSan: any race is a
// report, and a deadlock fails the wait below.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <random>
#include <thread>

#include "model_fixture.h"

namespace {

constexpr int notifierCount = 3;
constexpr int notificationsPerThread = 2000;
constexpr int uiPasses = 300;
constexpr auto deadlockBound = std::chrono::minutes(2);

const std::wstring playbackIds[] = {L"p0", L"p1", L"p2", L"p3", L"p4", L"p5", L"p6", L"p7"};
const std::wstring recordingIds[] = {L"r0", L"r1", L"r2", L"r3"};

class ModelThreadsTest : public ModelTest {
  protected:
    void SetUp() override {
        for (const auto& id : playbackIds) system.AddEndpoint(eRender, Endpoint(id));
        for (const auto& id : recordingIds) system.AddEndpoint(eCapture, Endpoint(id));
        system.AddEndpoint(eRender, Endpoint(L"off", DEVICE_STATE_DISABLED));
        Listen();
        RefreshBoth();
    }

    // What the audio service might say at any moment.
    void Notify(std::minstd_rand& random) {
        const bool capture = random() % 3 == 0;
        const std::wstring& id = capture ? recordingIds[random() % 4] : playbackIds[random() % 8];
        switch (random() % 4) {
            case 0: {
                const DWORD states[] = {DEVICE_STATE_ACTIVE, DEVICE_STATE_DISABLED,
                                        DEVICE_STATE_NOTPRESENT, DEVICE_STATE_UNPLUGGED};
                system.NotifyStateChanged(id, states[random() % 4]);
                break;
            }
            case 1:
                system.NotifyRemoved(id);
                break;
            case 2:
                system.NotifyDefaultChanged(capture ? eCapture : eRender,
                                            static_cast<ERole>(random() % 3),
                                            random() % 5 == 0 ? nullptr : id.c_str());
                break;
            default:
                system.NotifyAdded(id);
                break;
        }
    }

    // One frame of the device table: every row read under the lock, the
    // list unchanged while it is walked, now and then a default switch from
    // inside the walk, which ends the walk.
    void DrawFrame(int pass) {
        DeviceLockGuard guard(data->lock);
        for (auto* list : {&data->playbackDevices, &data->recordingDevices}) {
            const std::string before = Summary(*list);
            bool switched = false;
            for (const AudioDevice& device : *list) {
                if (device.state == DEVICE_STATE_ACTIVE) {
                    const float volume = ReadVolume(device);
                    ReadPeak(device);
                    if (VolumeChanged(volume, 0.5f)) WriteVolume(device, 0.5f);
                }
                std::this_thread::yield();  // give the notifiers their chance
                if (pass % 7 == 0 && !device.isDefaultConsole) {
                    data->SetDefaultDevice(device.id.c_str(),
                                           pass % 2 ? eConsole : eCommunications);
                    switched = true;
                    break;
                }
            }
            if (!switched) {
                EXPECT_EQ(Summary(*list), before);
            }
        }
    }
};

TEST_F(ModelThreadsTest, NotificationsNeverMeetARebuildOrAWalk) {
    auto scenario = std::async(std::launch::async, [this] {
        std::vector<std::thread> notifiers;
        for (int n = 0; n < notifierCount; ++n) {
            notifiers.emplace_back([this, n] {
                std::minstd_rand random(n + 1);
                for (int i = 0; i < notificationsPerThread; ++i) Notify(random);
            });
        }
        // The passes' clock runs a gap per pass, so that every pass that
        // finds the mark set rebuilds, as the frame loop does after a wait.
        auto now = StaleMark::Clock::time_point{};
        for (int pass = 0; pass < uiPasses; ++pass) {
            now += StaleMark::minimumGap;
            data->RebuildIfStale(now);
            DrawFrame(pass);
            if (pass % 5 == 0) RefreshBoth();
        }
        for (auto& notifier : notifiers) notifier.join();
    });

    if (scenario.wait_for(deadlockBound) != std::future_status::ready) {
        std::fprintf(stderr, "no end within the bound: the model deadlocked\n");
        std::abort();  // the stuck threads cannot be joined
    }
    scenario.get();
}

}  // namespace
