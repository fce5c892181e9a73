/*
 * Checks what switching the default audio device does to the faked system and to the model's two
 * device lists. The fixture registers two playback and two recording endpoints; Switch() looks a
 * device up in the lists, passes its own id to SetDefaultDevice and returns whatever was printed.
 * The tests then compare the system's log, the lists and the confirmed switches for a switch that
 * is made, one that fails, and one whose creation already fails.
 */
#include <gtest/gtest.h>

#include "model_fixture.h"

namespace {

class SetDefaultDeviceTest : public ModelTest {
  protected:
    // Before each test "a" and "m" hold all three roles, so the lists read "a:1:CMX b:1:---" and
    // "m:1:CMX n:1:---". C, M and X stand for console, multimedia and communications, and a dash
    // for a role the device does not hold.
    void SetUp() override {
        for (const char* id : {"a", "b"}) system.AddEndpoint(Flow::playback, Endpoint(id));
        for (const char* id : {"m", "n"}) system.AddEndpoint(Flow::recording, Endpoint(id));
        for (Role role : {Role::console, Role::multimedia, Role::communications}) {
            system.SetDefault(Flow::playback, role, "a");
            system.SetDefault(Flow::recording, role, "m");
        }
        RefreshBoth();
        // Cleared last, so that the enumerations and switches a test counts come from its own
        // switch and not from this preparation.
        system.ClearLog();
    }

    // Switches with the id as the table hands it over: a pointer into the
    // record, which the rebuild frees.
    std::string Switch(const std::string& id, Role role) {
        const AudioDevice* record = nullptr;
        // Both lists are searched because the id alone does not tell the flow: "b" is found under
        // playback, "n" under recording.
        for (auto* list : {&data->playbackDevices, &data->recordingDevices}) {
            for (const AudioDevice& device : *list) {
                if (device.id == id) record = &device;
            }
        }
        EXPECT_NE(record, nullptr);
        testing::internal::CaptureStdout();
        data->SetDefaultDevice(record->id, role);
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(SetDefaultDeviceTest, FailedCreationPrintsItsLineAndRebuildsNothing) {
    system.FailSwitchCreation(classNotRegistered);
    // The handles' addresses are kept because a rebuild could give equal summaries; the same
    // addresses afterwards show that the records were left alone.
    const EndpointHandle* speakers = data->playbackDevices[0].endpoint.get();
    const EndpointHandle* mic = data->recordingDevices[0].endpoint.get();

    EXPECT_EQ(Switch("b", Role::console), "Failed to set default audio device: 80040154\n");

    EXPECT_TRUE(system.Enumerations().empty());
    EXPECT_TRUE(system.DefaultSwitches().empty());
    EXPECT_EQ(data->playbackDevices[0].endpoint.get(), speakers);
    EXPECT_EQ(data->recordingDevices[0].endpoint.get(), mic);
    EXPECT_EQ(SummaryById(data->playbackDevices), "a:1:CMX b:1:---");
    EXPECT_TRUE(data->TakeConfirmedSwitches().empty());
}

struct SwitchCase {
    const char* label;
    std::string id;
    Role role;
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
    EXPECT_EQ(system.Enumerations(), (std::vector<Flow>{Flow::playback, Flow::recording}));
    EXPECT_EQ(SummaryById(data->playbackDevices), c.playback);
    EXPECT_EQ(SummaryById(data->recordingDevices), c.recording);
    // Made by the time the call returns: confirmed at once, for the announcement.
    EXPECT_EQ(data->TakeConfirmedSwitches().size(), 1u);
    EXPECT_TRUE(data->TakeConfirmedSwitches().empty());
}

// A role moves alone and within its own flow: giving "b" the console role turns "a" from CMX into
// -MX. Choosing the device that is already default changes no summary, but is still sent, rebuilds
// both lists and counts as confirmed.
INSTANTIATE_TEST_SUITE_P(Switches, DefaultSwitchTest,
                         testing::Values(SwitchCase{"device", "b", Role::console, "a:1:-MX b:1:C--",
                                                    "m:1:CMX n:1:---"},
                                         SwitchCase{"communications", "b", Role::communications,
                                                    "a:1:CM- b:1:--X", "m:1:CMX n:1:---"},
                                         SwitchCase{"multimedia_capture", "n", Role::multimedia,
                                                    "a:1:CMX b:1:---", "m:1:C-X n:1:-M-"},
                                         SwitchCase{"already_default", "a", Role::console,
                                                    "a:1:CMX b:1:---", "m:1:CMX n:1:---"}),
                         [](const auto& info) { return info.param.label; });

TEST_F(SetDefaultDeviceTest, FailedSwitchPrintsNothingAndStillRebuildsBoth) {
    system.FailSwitch(failCode);
    EXPECT_EQ(Switch("b", Role::console), "");
    // The attempt is logged even though it fails, unlike a failed creation, which leaves no switch
    // in the log.
    EXPECT_EQ(system.DefaultSwitches().size(), 1u);
    EXPECT_EQ(system.Enumerations(), (std::vector<Flow>{Flow::playback, Flow::recording}));
    EXPECT_EQ(SummaryById(data->playbackDevices), "a:1:CMX b:1:---");
    EXPECT_TRUE(data->TakeConfirmedSwitches().empty());  // nothing to announce
}

}  // namespace
