// What the tray icon's events do (a click, a middle click, the wheel) and
// the tray menu's entries and commands, as the platform hands them back (a
// chosen popup-menu item on Windows, a dbusmenu click on Linux). GLFW is not
// initialised here, so a window call reports GLFW_NOT_INITIALIZED instead of
// acting: the reports count the calls. The endpoints are the audio double's.
#include "desktop/tray_actions.h"

#include <gtest/gtest.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "desktop/tray_icon.h"
#include "support/fake_audio_system.h"

namespace {

int windowCalls = 0;

class TrayActions : public testing::Test {
  protected:
    void SetUp() override {
        ImGui::CreateContext();
        ImGui::GetIO().IniFilename = nullptr;
        // Any window will do: GLFW refuses the call before it looks at it.
        drawData.window = reinterpret_cast<GLFWwindow*>(&drawData);
        windowCalls = 0;
        glfwSetErrorCallback([](int error, const char*) {
            if (error == GLFW_NOT_INITIALIZED) windowCalls++;
        });
    }
    void TearDown() override {
        glfwSetErrorCallback(nullptr);
        ImGui::DestroyContext();
    }

    DrawData drawData;
    ApplicationData appData;
};

TEST_F(TrayActions, EntriesAreTheFiveWithTheSwitchesCheckedAsTheFlagsStand) {
    appData.docked = true;
    appData.showDisabledDevices = true;
    const std::vector<TrayMenuEntry> expected{
        {TrayCommand::Show, "Show", false, false},
        {TrayCommand::Docked, "Docked", true, true},
        {TrayCommand::Autostart, "Autostart", true, false},
        {TrayCommand::ShowDisabledDevices, "Show Disabled Devices", true, true},
        {TrayCommand::Quit, "Quit", false, false},
    };
    const std::vector<TrayMenuEntry> entries = TrayMenuEntries(appData);
    ASSERT_EQ(entries.size(), expected.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].command, expected[i].command) << i;
        EXPECT_STREQ(entries[i].label, expected[i].label) << i;
        EXPECT_EQ(entries[i].checkable, expected[i].checkable) << i;
        EXPECT_EQ(entries[i].checked, expected[i].checked) << i;
    }
}

TEST_F(TrayActions, ShowDisabledDevicesFlipsTheSwitchAndAsksForTheSettingsToBeSaved) {
    RunTrayCommand(drawData, appData, TrayCommand::ShowDisabledDevices);
    EXPECT_TRUE(appData.showDisabledDevices);
    EXPECT_TRUE(appData.settingsChanged);
    RunTrayCommand(drawData, appData, TrayCommand::ShowDisabledDevices);
    EXPECT_FALSE(appData.showDisabledDevices);
    EXPECT_EQ(windowCalls, 0);
}

struct WindowCommandCase {
    const char* name;
    TrayCommand command;
    int windowCalls;
};

class TrayWindowCommands : public TrayActions,
                           public testing::WithParamInterface<WindowCommandCase> {};

// Show: glfwRestoreWindow and glfwShowWindow; Quit: glfwSetWindowShouldClose,
// the close button's own call.
TEST_P(TrayWindowCommands, ActOnTheWindowAndLeaveTheSwitchesAlone) {
    RunTrayCommand(drawData, appData, GetParam().command);
    EXPECT_EQ(windowCalls, GetParam().windowCalls);
    EXPECT_FALSE(appData.docked);
    EXPECT_FALSE(appData.autostart);
    EXPECT_FALSE(appData.showDisabledDevices);
}

INSTANTIATE_TEST_SUITE_P(, TrayWindowCommands,
                         testing::Values(WindowCommandCase{"Show", TrayCommand::Show, 2},
                                         WindowCommandCase{"Quit", TrayCommand::Quit, 1}),
                         [](const testing::TestParamInfo<WindowCommandCase>& info) {
                             return info.param.name;
                         });

// The default playback device of the scripted system is "speakers".
class TrayIconRules : public TrayActions {
  protected:
    void SetUp() override {
        TrayActions::SetUp();
        for (const std::string& id : {speakers, headphones, microphone}) {
            FakeEndpoint endpoint;
            endpoint.id = id;
            endpoint.name = id;
            endpoint.volume = 0.5f;
            system.AddEndpoint(id == microphone ? Flow::recording : Flow::playback, endpoint);
        }
        system.SetDefault(Flow::playback, Role::console, speakers);
        system.SetDefault(Flow::recording, Role::console, microphone);
        AudioData& audio = *appData.audioData;
        audio.endpoints = system.NewService();
        audio.RefreshBothLists();
        system.ClearLog();
    }
    void TearDown() override {
        // The model goes before the system it holds objects of.
        appData.audioData.reset();
        TrayActions::TearDown();
    }

    const std::string speakers = "{0.0.0.00000000}.{speakers}";
    const std::string headphones = "{0.0.0.00000000}.{headphones}";
    const std::string microphone = "{0.0.1.00000000}.{microphone}";
    FakeAudioSystem system;
};

// Restored, then shown (which also focuses it): two window calls, no sound.
TEST_F(TrayIconRules, AClickBringsTheWindowBackAndTouchesNoEndpoint) {
    OnTrayActivate(drawData);
    EXPECT_EQ(windowCalls, 2);
    EXPECT_TRUE(system.MuteWrites().empty());
    EXPECT_TRUE(system.VolumeWrites().empty());
}

TEST_F(TrayIconRules, MiddleClicksMuteAndUnmuteTheDefaultPlaybackDeviceOnly) {
    OnTrayMiddleClick(appData);
    EXPECT_TRUE(system.Muted(speakers));
    OnTrayMiddleClick(appData);
    EXPECT_FALSE(system.Muted(speakers));
    const std::vector<MuteWrite> writes = system.MuteWrites();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].id, speakers);
    EXPECT_EQ(writes[1].id, speakers);
    EXPECT_FALSE(system.Muted(headphones));
    EXPECT_FALSE(system.Muted(microphone));
    EXPECT_EQ(windowCalls, 0);
}

// 2% a step, up louder, on the default playback device alone.
TEST_F(TrayIconRules, TheWheelStepsTheDefaultPlaybackVolume) {
    OnTrayScroll(appData, -2);
    EXPECT_NEAR(system.Volume(speakers), 0.46f, 1e-4f);
    OnTrayScroll(appData, 3);
    EXPECT_NEAR(system.Volume(speakers), 0.52f, 1e-4f);
    EXPECT_FLOAT_EQ(system.Volume(headphones), 0.5f);
    EXPECT_FLOAT_EQ(system.Volume(microphone), 0.5f);
}

}  // namespace
