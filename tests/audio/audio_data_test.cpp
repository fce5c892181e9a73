#include <gtest/gtest.h>

#include "model_fixture.h"

namespace {

using AudioDataTest = ModelTest;

// The enumerator and the listener go first, then the recording records, then
// the playback records.
TEST_F(AudioDataTest, TheModelReleasesInItsOrder) {
    system.AddEndpoint(eRender, Endpoint(L"speakers"));
    system.AddEndpoint(eCapture, Endpoint(L"mic"));
    RefreshBoth();
    auto* listener = new AudioNotificationListener(nullptr);
    listener->AddRef();  // ours, to see the model drop its reference
    data->listener = listener;
    system.ClearLog();

    data.reset();

    EXPECT_EQ(
        system.FinalReleases(),
        (std::vector<std::wstring>{L"enumerator", L"volume mic", L"meter mic", L"device mic",
                                   L"volume speakers", L"meter speakers", L"device speakers"}));
    EXPECT_EQ(listener->Release(), 0u);
    data = std::make_shared<AudioData>();  // for the fixture's own check
}

}  // namespace
