#include <gtest/gtest.h>

#include "model_fixture.h"

namespace {

class AudioDeviceTest : public ModelTest {
  protected:
    // A record as a rebuild makes it, alone, with the log cleared.
    AudioDevice Record(const std::wstring& id, const EndpointFaults& faults = {}) {
        FakeEndpoint endpoint = Endpoint(id);
        endpoint.faults = faults;
        system.AddEndpoint(eRender, endpoint);
        system.SetDefault(eRender, eMultimedia, id);
        data->RefreshDevices(data->playbackDevices, eRender);
        system.RemoveEndpoint(id);
        AudioDevice record;
        for (AudioDevice& device : data->playbackDevices) {
            if (device.id == id) record = std::move(device);
        }
        data->playbackDevices.clear();
        system.ClearLog();
        return record;
    }
};

TEST_F(AudioDeviceTest, MovingIntoANewRecordHandsOverTheReferences) {
    AudioDevice source = Record(L"a");
    IMMDevice* device = source.device;
    IAudioEndpointVolume* volume = source.endpointVolume;
    IAudioMeterInformation* meter = source.meter;

    AudioDevice moved(std::move(source));

    EXPECT_EQ(source.device, nullptr);
    EXPECT_EQ(source.endpointVolume, nullptr);
    EXPECT_EQ(source.meter, nullptr);
    EXPECT_EQ(moved.device, device);
    EXPECT_EQ(moved.endpointVolume, volume);
    EXPECT_EQ(moved.meter, meter);
    EXPECT_EQ(moved.id, L"a");
    EXPECT_EQ(moved.name, "Name a");
    EXPECT_EQ(moved.state, DWORD{DEVICE_STATE_ACTIVE});
    EXPECT_EQ(Flags(moved), "-M-");
    EXPECT_TRUE(system.FinalReleases().empty());
}

TEST_F(AudioDeviceTest, MovingOntoARecordReleasesWhatItHeldFirst) {
    AudioDevice destination = Record(L"old");
    AudioDevice source = Record(L"new");
    IMMDevice* device = source.device;

    destination = std::move(source);

    EXPECT_EQ(system.FinalReleases(),
              (std::vector<std::wstring>{L"volume old", L"meter old", L"device old"}));
    EXPECT_EQ(destination.device, device);
    EXPECT_EQ(destination.id, L"new");
    EXPECT_EQ(source.device, nullptr);
    EXPECT_EQ(source.endpointVolume, nullptr);
    EXPECT_EQ(source.meter, nullptr);
}

struct ReleaseCase {
    const char* label;
    HRESULT volumeActivation;
    HRESULT meterActivation;
    std::vector<std::wstring> releases;
};

class RecordReleaseTest : public AudioDeviceTest,
                          public testing::WithParamInterface<ReleaseCase> {};

TEST_P(RecordReleaseTest, DestroyingReleasesVolumeThenMeterThenDeviceWhenPresent) {
    EndpointFaults faults;
    faults.activateVolume = GetParam().volumeActivation;
    faults.activateMeter = GetParam().meterActivation;
    {
        testing::internal::CaptureStdout();  // the activation failures' lines
        AudioDevice record = Record(L"a", faults);
        testing::internal::GetCapturedStdout();
    }
    EXPECT_EQ(system.FinalReleases(), GetParam().releases);
}

INSTANTIATE_TEST_SUITE_P(
    Interfaces, RecordReleaseTest,
    testing::Values(ReleaseCase{"all", S_OK, S_OK, {L"volume a", L"meter a", L"device a"}},
                    ReleaseCase{"no_volume", E_FAIL, S_OK, {L"meter a", L"device a"}},
                    ReleaseCase{"no_meter", S_OK, E_FAIL, {L"volume a", L"device a"}},
                    ReleaseCase{"device_only", E_FAIL, E_FAIL, {L"device a"}}),
    [](const auto& info) { return info.param.label; });

}  // namespace
