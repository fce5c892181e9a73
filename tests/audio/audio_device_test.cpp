/*
 * Checks who owns the system endpoint as records are moved, overwritten and destroyed. Record
 * builds each one through a real rebuild over the fake system, so it holds what a listed device
 * holds. The tests then read the fake's log of final releases, which has to be empty before the
 * step under test or earlier releases would be counted with it.
 */
#include <gtest/gtest.h>

#include "model_fixture.h"

namespace {

class AudioDeviceTest : public ModelTest {
  protected:
    // A record as a rebuild makes it, alone, with the log cleared.
    AudioDevice Record(const std::string& id, const EndpointFaults& faults = {}) {
        FakeEndpoint endpoint = Endpoint(id);
        endpoint.faults = faults;
        system.AddEndpoint(Flow::playback, endpoint);
        system.SetDefault(Flow::playback, Role::multimedia, id);
        data->RefreshDevices(data->playbackDevices, Flow::playback);
        // Out of the system again, so that a second call in the same test rebuilds a list holding
        // its own endpoint alone; the record still holds the handle.
        system.RemoveEndpoint(id);
        AudioDevice record;
        for (AudioDevice& device : data->playbackDevices) {
            if (device.id == id) record = std::move(device);
        }
        // The list goes before the log is cleared, so nothing it lets go is logged against the
        // test.
        data->playbackDevices.clear();
        system.ClearLog();
        return record;
    }
};

TEST_F(AudioDeviceTest, MovingIntoANewRecordHandsOverTheEndpoint) {
    AudioDevice source = Record("a");
    EndpointHandle* endpoint = source.endpoint.get();

    AudioDevice moved(std::move(source));

    // Same handle in the new record and none in the old one, so only one of the two destructors
    // has an endpoint to release.
    EXPECT_EQ(source.endpoint, nullptr);
    EXPECT_EQ(moved.endpoint.get(), endpoint);
    EXPECT_EQ(moved.id, "a");
    EXPECT_EQ(moved.name, "Name a");
    EXPECT_EQ(moved.state, uint32_t{EndpointState::active});
    EXPECT_EQ(Flags(moved), "-M-");
    EXPECT_TRUE(system.FinalReleases().empty());
}

TEST_F(AudioDeviceTest, MovingOntoARecordReleasesWhatItHeldFirst) {
    AudioDevice destination = Record("old");
    AudioDevice source = Record("new");
    EndpointHandle* endpoint = source.endpoint.get();

    destination = std::move(source);

    // Only the overwritten record's endpoint is logged; an "endpoint new" here would mean that the
    // handle was lost on its way across.
    EXPECT_EQ(system.FinalReleases(), (std::vector<std::string>{"endpoint old"}));
    EXPECT_EQ(destination.endpoint.get(), endpoint);
    EXPECT_EQ(destination.id, "new");
    EXPECT_EQ(source.endpoint, nullptr);
}

// A record keeps its endpoint whatever of its controls could not be had,
// and lets it go once.
TEST_F(AudioDeviceTest, DestroyingReleasesTheEndpointOnceWhateverItLacks) {
    for (auto [volume, meter] :
         {std::pair{0, 0}, {failCode, 0}, {0, failCode}, {failCode, failCode}}) {
        EndpointFaults faults;
        faults.activateVolume = volume;
        faults.activateMeter = meter;
        {
            testing::internal::CaptureStdout();  // the activation failures' lines
            AudioDevice record = Record("a", faults);
            testing::internal::GetCapturedStdout();
            EXPECT_EQ(HasVolume(record), volume == 0);
            EXPECT_EQ(HasMeter(record), meter == 0);
        }
        // The record died with the inner scope, so its one release is logged by now; clearing the
        // log keeps it out of the next pair's count.
        EXPECT_EQ(system.FinalReleases(), (std::vector<std::string>{"endpoint a"}));
        system.ClearLog();
    }
}

}  // namespace
