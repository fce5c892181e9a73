/*
 * Checks when a slider calls for a volume write, and how levels are read from and written to a
 * device record. VolumeChanged is tested on plain numbers. For the rest, Record() adds one
 * endpoint with chosen faults to the fake system, refreshes the playback list and returns the
 * resulting record, on which the tests call ReadPeak, ReadVolume and WriteVolume while capturing
 * standard output.
 */
#include <gtest/gtest.h>

#include <limits>

#include "model_fixture.h"

namespace {

// NaN is unequal to everything, itself included, which is why even the pair of two NaNs counts as
// changed below.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

struct ChangeCase {
    float read;
    float slider;
    bool changed;
};

class VolumeChangedTest : public testing::TestWithParam<ChangeCase> {};

TEST_P(VolumeChangedTest, OnlyAMovedSliderCallsForAWrite) {
    EXPECT_EQ(VolumeChanged(GetParam().read, GetParam().slider), GetParam().changed);
}

// There is no tolerance: 0.25f and 0.2500001f are only a few float steps apart and still call for
// a write.
INSTANTIATE_TEST_SUITE_P(Levels, VolumeChangedTest,
                         testing::Values(ChangeCase{0.5f, 0.5f, false},
                                         ChangeCase{0.0f, 0.0f, false},
                                         ChangeCase{1.0f, 1.0f, false},
                                         ChangeCase{0.5f, 0.0f, true}, ChangeCase{0.5f, 1.0f, true},
                                         ChangeCase{0.25f, 0.2500001f, true},
                                         ChangeCase{nan, 0.5f, true}, ChangeCase{0.5f, nan, true},
                                         ChangeCase{nan, nan, true}));

class RecordVolumeTest : public ModelTest {
  protected:
    const AudioDevice& Record(const EndpointFaults& faults = {}) {
        FakeEndpoint endpoint = Endpoint("a");
        // Both levels are exact in binary and differ from each other and from zero, so a swapped
        // or failed reading shows up in an exact comparison.
        endpoint.volume = 0.25f;
        endpoint.peak = 0.75f;
        endpoint.faults = faults;
        system.AddEndpoint(Flow::playback, endpoint);
        testing::internal::CaptureStdout();  // activation failures print here
        data->RefreshDevices(data->playbackDevices, Flow::playback);
        // The capture has to end here, since GoogleTest allows only one at a time and the tests
        // start their own; the text is dropped.
        testing::internal::GetCapturedStdout();
        // The reference points into the list and is good only until the list is next rebuilt.
        return data->playbackDevices.at(0);
    }
};

struct ReadingCase {
    const char* label;
    // Selects the one call that fails, as a pointer to a member of EndpointFaults; null means that
    // none does.
    AudioResult EndpointFaults::*call;
    float peak;
    float volume;
};

class ReadingTest : public RecordVolumeTest, public testing::WithParamInterface<ReadingCase> {};

TEST_P(ReadingTest, ReadsTheSystemsLevelsOrZeroSilently) {
    EndpointFaults faults;
    if (GetParam().call != nullptr) faults.*GetParam().call = failCode;
    const AudioDevice& record = Record(faults);
    testing::internal::CaptureStdout();
    // A level that cannot be had reads as 0 whether its interface is missing or the read fails,
    // and the other level is unaffected.
    EXPECT_EQ(ReadPeak(record), GetParam().peak);
    EXPECT_EQ(ReadVolume(record), GetParam().volume);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Interfaces, ReadingTest,
    testing::Values(ReadingCase{"both", nullptr, 0.75f, 0.25f},
                    ReadingCase{"peak_read_fails", &EndpointFaults::readPeak, 0.0f, 0.25f},
                    ReadingCase{"volume_read_fails", &EndpointFaults::readVolume, 0.75f, 0.0f},
                    ReadingCase{"no_meter", &EndpointFaults::activateMeter, 0.0f, 0.25f},
                    ReadingCase{"no_volume", &EndpointFaults::activateVolume, 0.75f, 0.0f}),
    [](const auto& info) { return info.param.label; });

class VolumeWriteTest : public RecordVolumeTest, public testing::WithParamInterface<float> {};

TEST_P(VolumeWriteTest, WritesTheLevel) {
    const AudioDevice& record = Record();
    testing::internal::CaptureStdout();
    WriteVolume(record, GetParam());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_EQ(system.VolumeWrites().size(), 1u);
    EXPECT_EQ(system.VolumeWrites()[0].id, "a");
    EXPECT_EQ(system.VolumeWrites()[0].level, GetParam());
    // The record started at 0.25, which is not among the levels written, so this value can only
    // come from the write.
    EXPECT_EQ(ReadVolume(record), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Levels, VolumeWriteTest, testing::Values(0.0f, 0.6f, 1.0f));

TEST_F(RecordVolumeTest, FailedWritePrintsItsLine) {
    EndpointFaults faults;
    faults.writeVolume = accessDenied;
    const AudioDevice& record = Record(faults);
    testing::internal::CaptureStdout();
    WriteVolume(record, 0.5f);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to set volume level: 80070005\n");
    // A failed write leaves the old level in place.
    EXPECT_EQ(ReadVolume(record), 0.25f);
}

TEST_F(RecordVolumeTest, WithoutAVolumeInterfaceNothingIsWritten) {
    EndpointFaults faults;
    faults.activateVolume = failCode;
    const AudioDevice& record = Record(faults);
    testing::internal::CaptureStdout();
    WriteVolume(record, 0.5f);
    // Unlike a failed write, a missing interface prints nothing: no write is attempted.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(system.VolumeWrites().empty());
}

}  // namespace
