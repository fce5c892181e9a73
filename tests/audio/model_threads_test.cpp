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

#include "audio/sound_cards.h"
#include "model_fixture.h"
#include "support/fake_audio_cards.h"

namespace {

constexpr int notifierCount = 3;
constexpr int notificationsPerThread = 2000;
constexpr int uiPasses = 300;
constexpr auto deadlockBound = std::chrono::minutes(2);

const std::string playbackIds[] = {"p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7"};
const std::string recordingIds[] = {"r0", "r1", "r2", "r3"};

class ModelThreadsTest : public ModelTest {
  protected:
    void SetUp() override {
        for (const auto& id : playbackIds) system.AddEndpoint(Flow::playback, Endpoint(id));
        for (const auto& id : recordingIds) system.AddEndpoint(Flow::recording, Endpoint(id));
        system.AddEndpoint(Flow::playback, Endpoint("off", EndpointState::disabled));
        Listen();
        RefreshBoth();
    }

    // What the audio service might say at any moment.
    void Notify(std::minstd_rand& random) {
        const bool capture = random() % 3 == 0;
        const std::string& id = capture ? recordingIds[random() % 4] : playbackIds[random() % 8];
        switch (random() % 4) {
            case 0: {
                const uint32_t states[] = {EndpointState::active, EndpointState::disabled,
                                           EndpointState::notPresent, EndpointState::unplugged};
                system.NotifyStateChanged(id, states[random() % 4]);
                break;
            }
            case 1:
                system.NotifyRemoved(id);
                break;
            case 2:
                system.NotifyDefaultChanged(
                    capture ? Flow::recording : Flow::playback, static_cast<Role>(random() % 3),
                    random() % 5 == 0 ? std::nullopt : std::optional<std::string>(id));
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
                if (device.state == EndpointState::active) {
                    const float volume = ReadVolume(device);
                    ReadPeak(device);
                    if (VolumeChanged(volume, 0.5f)) WriteVolume(device, 0.5f);
                }
                std::this_thread::yield();  // give the notifiers their chance
                if (pass % 7 == 0 && !device.isDefaultConsole) {
                    data->SetDefaultDevice(device.id,
                                           pass % 2 ? Role::console : Role::communications);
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

// The cards service's notices and answers on threads of its own, against the
// user-interface thread's reads and choices.
TEST(SoundCardsThreads, NoticesAndAnswersRaceNoReadOrChoice) {
    auto owned = std::make_unique<FakeAudioCards>();
    FakeAudioCards& service = *owned;
    CardListing card;
    card.id = "card";
    card.endpointIds = {"sink"};
    for (const char* name : {"a", "b", "off"}) {
        ProfileListing profile;
        profile.name = name;
        card.profiles.push_back(profile);
    }
    service.SetCard(card);
    EndpointPorts ports;
    ports.endpointId = "sink";
    ports.cardId = "card";
    for (const char* name : {"speaker", "headphones"}) {
        PortListing port;
        port.name = name;
        ports.ports.push_back(port);
    }
    ports.activePort = "speaker";
    service.SetPorts(ports);
    SoundCards cards;
    cards.Start(std::move(owned));

    std::atomic<bool> done = false;
    auto jacks = std::async(std::launch::async, [&] {
        std::minstd_rand random(7);
        while (!done) {
            const bool in = random() % 2 == 0;
            service.SetPortAvailable("sink", "headphones",
                                     in ? Availability::yes : Availability::no,
                                     in ? "headphones" : "speaker");
            service.NotifyCardChanged("card");
        }
    });
    for (int pass = 0; pass < uiPasses; ++pass) {
        cards.RefreshIfStale({"sink"});
        if (pass % 3 == 0) cards.ChoosePort("sink", pass % 2 ? "speaker" : "headphones", "Sink");
        if (pass % 7 == 0) cards.ChooseProfile("card", pass % 2 ? "a" : "b");
        cards.TakePortChanges();
    }
    done = true;
    ASSERT_EQ(jacks.wait_for(deadlockBound), std::future_status::ready);
}

}  // namespace
