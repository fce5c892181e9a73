#include <gtest/gtest.h>

#include "model_fixture.h"

namespace {

class SetDefaultDeviceTest : public ModelTest {
  protected:
    void SetUp() override {
        for (const wchar_t* id : {L"a", L"b"}) system.AddEndpoint(eRender, Endpoint(id));
        for (const wchar_t* id : {L"m", L"n"}) system.AddEndpoint(eCapture, Endpoint(id));
        for (ERole role : {eConsole, eMultimedia, eCommunications}) {
            system.SetDefault(eRender, role, L"a");
            system.SetDefault(eCapture, role, L"m");
        }
        RefreshBoth();
        system.ClearLog();
    }

    // Switches with the id as the table hands it over: a pointer into the
    // record, which the rebuild frees.
    std::string Switch(const std::wstring& id, ERole role) {
        const AudioDevice* record = nullptr;
        for (auto* list : {&data->playbackDevices, &data->recordingDevices}) {
            for (const AudioDevice& device : *list) {
                if (device.id == id) record = &device;
            }
        }
        EXPECT_NE(record, nullptr);
        testing::internal::CaptureStdout();
        data->SetDefaultDevice(record->id.c_str(), role);
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(SetDefaultDeviceTest, FailedCreationPrintsItsLineAndRebuildsNothing) {
    system.FailPolicyConfigCreation(REGDB_E_CLASSNOTREG);
    const IMMDevice* speakers = data->playbackDevices[0].device;
    const IMMDevice* mic = data->recordingDevices[0].device;

    EXPECT_EQ(Switch(L"b", eConsole), "Failed to set default audio device: 80040154\n");

    EXPECT_TRUE(system.Enumerations().empty());
    EXPECT_TRUE(system.DefaultSwitches().empty());
    EXPECT_EQ(data->playbackDevices[0].device, speakers);
    EXPECT_EQ(data->recordingDevices[0].device, mic);
    EXPECT_EQ(SummaryById(data->playbackDevices), "a:1:CMX b:1:---");
}

struct SwitchCase {
    const char* label;
    std::wstring id;
    ERole role;
    const char* playback;
    const char* recording;
};

class DefaultSwitchTest : public SetDefaultDeviceTest,
                          public testing::WithParamInterface<SwitchCase> {};

TEST_P(DefaultSwitchTest, PassesIdAndRoleThenRebuildsPlaybackThenRecording) {
    const SwitchCase& c = GetParam();
    EXPECT_EQ(Switch(c.id, c.role), "");
    ASSERT_EQ(system.DefaultSwitches().size(), 1u);
    EXPECT_EQ(system.DefaultSwitches()[0].id, c.id);
    EXPECT_EQ(system.DefaultSwitches()[0].role, c.role);
    EXPECT_EQ(system.Enumerations(), (std::vector<EDataFlow>{eRender, eCapture}));
    EXPECT_EQ(SummaryById(data->playbackDevices), c.playback);
    EXPECT_EQ(SummaryById(data->recordingDevices), c.recording);
}

INSTANTIATE_TEST_SUITE_P(
    Switches, DefaultSwitchTest,
    testing::Values(
        SwitchCase{"device", L"b", eConsole, "a:1:-MX b:1:C--", "m:1:CMX n:1:---"},
        SwitchCase{"communications", L"b", eCommunications, "a:1:CM- b:1:--X", "m:1:CMX n:1:---"},
        SwitchCase{"multimedia_capture", L"n", eMultimedia, "a:1:CMX b:1:---", "m:1:C-X n:1:-M-"},
        SwitchCase{"already_default", L"a", eConsole, "a:1:CMX b:1:---", "m:1:CMX n:1:---"}),
    [](const auto& info) { return info.param.label; });

TEST_F(SetDefaultDeviceTest, FailedSwitchPrintsNothingAndStillRebuildsBoth) {
    system.FailSetDefaultEndpoint(E_FAIL);
    EXPECT_EQ(Switch(L"b", eConsole), "");
    EXPECT_EQ(system.DefaultSwitches().size(), 1u);
    EXPECT_EQ(system.Enumerations(), (std::vector<EDataFlow>{eRender, eCapture}));
    EXPECT_EQ(SummaryById(data->playbackDevices), "a:1:CMX b:1:---");
}

}  // namespace
