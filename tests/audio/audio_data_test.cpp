#include <gtest/gtest.h>

#include "model_fixture.h"

namespace {

using AudioDataTest = ModelTest;

// The service goes first (it held the listener), then the listener, then
// the recording records, then the playback records.
TEST_F(AudioDataTest, TheModelReleasesInItsOrder) {
    system.AddEndpoint(Flow::playback, Endpoint("speakers"));
    system.AddEndpoint(Flow::recording, Endpoint("mic"));
    RefreshBoth();
    auto listener = std::make_shared<AudioNotificationListener>(nullptr);
    data->listener = listener;
    ASSERT_EQ(data->endpoints->Listen(listener), 0);
    system.ClearLog();

    data.reset();

    EXPECT_EQ(system.FinalReleases(),
              (std::vector<std::string>{"endpoint mic", "endpoint speakers"}));
    EXPECT_EQ(listener.use_count(), 1);    // neither the service nor the model holds it
    data = std::make_shared<AudioData>();  // for the fixture's own check
}

}  // namespace
