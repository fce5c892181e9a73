/*
 * Drives the menu bar through ImGui frames without a real window and checks what each click leaves
 * behind. The fixture registers endpoints, refreshes the application's device lists and lets the
 * interface settle, so every test starts from tables already drawn. Tests then open a menu and
 * click an item by its label, and look at the application's state, the text drawn in the device
 * windows and whether a popup is still open.
 */
#include "ui/menu_bar.h"

#include <string>

#include <gtest/gtest.h>

#include "interface_scene.h"

namespace {

const std::string speakers = "{0.0.0.00000000}.{speakers}";
const std::string oldHeadset = "{0.0.0.00000000}.{old-headset}";
const std::string usbSpeakers = "{0.0.0.00000000}.{usb-speakers}";
const std::string microphone = "{0.0.1.00000000}.{microphone}";
const std::string webcam = "{0.0.1.00000000}.{webcam}";

bool Shows(const char* window, const char* name) {
    return HeadlessUi::DrawnText(window).find(name) != std::string::npos;
}

class MenuBar : public testing::Test, protected InterfaceScene {
  protected:
    void SetUp() override {
        Add(Flow::playback, speakers, "Speakers");
        // Disabled, so the playback table leaves it out until the switch is on.
        Add(Flow::playback, oldHeadset, "OldHeadset", EndpointState::disabled);
        Add(Flow::recording, microphone, "Microphone");
        Refresh();
        ui.Settle();
    }
};

TEST_F(MenuBar, ShowDisabledDevicesChangesTheTablesInTheSameFrameAndKeepsTheMenuOpen) {
    ASSERT_FALSE(Shows(playbackWindow, "OldHeadset"));
    OpenMenu("Settings");

    ClickMenuItem("Show Disabled Devices");
    EXPECT_TRUE(appData.showDisabledDevices);
    // The test runs no frame of its own after the click, so a table drawn from the old setting
    // would fail here.
    EXPECT_TRUE(Shows(playbackWindow, "OldHeadset"));

    ui.Frame();
    EXPECT_TRUE(Window(menuWindow)->Active);
    ClickMenuItem("Show Disabled Devices");
    EXPECT_FALSE(Shows(playbackWindow, "OldHeadset"));
}

TEST_F(MenuBar, ManualRefreshRebuildsPlaybackThenRecordingBeforeTheTablesAreDrawn) {
    Add(Flow::playback, usbSpeakers, "USBSpeakers");
    Add(Flow::recording, webcam, "Webcam");
    // Drops the enumerations made by the fixture's refresh, so the exact comparison below counts
    // only those the click causes.
    system.ClearLog();
    OpenMenu("Debug");

    ClickMenuItem("Manual Refresh");

    EXPECT_EQ(system.Enumerations(), (std::vector<Flow>{Flow::playback, Flow::recording}));
    EXPECT_TRUE(Shows(playbackWindow, "USBSpeakers"));
    EXPECT_TRUE(Shows(recordingWindow, "Webcam"));
}

TEST_F(MenuBar, ManualRefreshClosesTheMenu) {
    OpenMenu("Debug");
    ClickMenuItem("Manual Refresh");
    ui.Frame();
    // With AnyPopupId the name is ignored: this asks for any open popup at the current level.
    EXPECT_FALSE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId));
}

TEST_F(MenuBar, EscapeClosesAnOpenMenu) {
    OpenMenu("Settings");
    ASSERT_TRUE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId));
    ImGuiIO& io = ImGui::GetIO();
    io.KeyMap[ImGuiKey_Escape] = 256;  // where the GLFW backend maps it
    io.KeysDown[256] = true;
    ui.Frame();
    io.KeysDown[256] = false;
    ui.Frame();
    EXPECT_FALSE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId));
}

TEST_F(MenuBar, WindowButtonsOnlyWhenDockedAtTheRightEndOfTheBar) {
    // The ids are hashed from the window through "##menubar", which ImGui pushes for a menu bar,
    // so they can be computed before the buttons exist.
    const ImGuiID minus = HeadlessUi::Id(menuBarWindow, {"##menubar", "-"});
    const ImGuiID close = HeadlessUi::Id(menuBarWindow, {"##menubar", "x"});
    EXPECT_FALSE(ui.Find(menuBarWindow, minus));
    EXPECT_FALSE(ui.Find(menuBarWindow, close));

    appData.docked = true;
    const ImRect minusRect = ui.Locate(menuBarWindow, minus);
    const ImRect closeRect = ui.Locate(menuBarWindow, close);
    ImGuiWindow* bar = Window(menuBarWindow);
    EXPECT_EQ(minusRect.Min.x, bar->WorkRect.Max.x - 33.0f);
    EXPECT_EQ(closeRect.Min.x, minusRect.Max.x + ImGui::GetStyle().ItemSpacing.x);
    EXPECT_EQ(closeRect.Min.y, minusRect.Min.y);
}

}  // namespace
