#include "ui/menu_bar.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "app/app_globals.h"
#include "desktop/settings.h"
#include "interface_scene.h"

namespace fs = std::filesystem;

namespace {

const std::wstring speakers = L"{0.0.0.00000000}.{speakers}";
const std::wstring oldHeadset = L"{0.0.0.00000000}.{old-headset}";
const std::wstring usbSpeakers = L"{0.0.0.00000000}.{usb-speakers}";
const std::wstring microphone = L"{0.0.1.00000000}.{microphone}";
const std::wstring webcam = L"{0.0.1.00000000}.{webcam}";

bool Shows(const char* window, const char* name) {
    return HeadlessUi::DrawnText(window).find(name) != std::string::npos;
}

class MenuBar : public testing::Test, protected InterfaceScene {
  protected:
    void SetUp() override {
        Add(eRender, speakers, L"Speakers");
        Add(eRender, oldHeadset, L"OldHeadset", DEVICE_STATE_DISABLED);
        Add(eCapture, microphone, L"Microphone");
        Refresh();
        ui.Settle();
    }
};

TEST_F(MenuBar, ShowDisabledDevicesChangesTheTablesInTheSameFrameAndKeepsTheMenuOpen) {
    ASSERT_FALSE(Shows(playbackWindow, "OldHeadset"));
    OpenMenu("Settings");

    ClickMenuItem("Show Disabled Devices");
    EXPECT_TRUE(appData.showDisabledDevices);
    EXPECT_TRUE(Shows(playbackWindow, "OldHeadset"));

    ui.Frame();
    EXPECT_TRUE(Window(menuWindow)->Active);
    ClickMenuItem("Show Disabled Devices");
    EXPECT_FALSE(Shows(playbackWindow, "OldHeadset"));
}

TEST_F(MenuBar, ManualRefreshRebuildsPlaybackThenRecordingBeforeTheTablesAreDrawn) {
    Add(eRender, usbSpeakers, L"USBSpeakers");
    Add(eCapture, webcam, L"Webcam");
    system.ClearLog();
    OpenMenu("Debug");

    ClickMenuItem("Manual Refresh");

    EXPECT_EQ(system.Enumerations(), (std::vector<EDataFlow>{eRender, eCapture}));
    EXPECT_TRUE(Shows(playbackWindow, "USBSpeakers"));
    EXPECT_TRUE(Shows(recordingWindow, "Webcam"));
}

TEST_F(MenuBar, WindowButtonsOnlyWhenDockedAtTheRightEndOfTheBar) {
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

#ifndef _WIN32
// Linux: the autostart entry is an XDG file. On Windows it is the Run key,
// which tests/windows checks under Wine.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The autostart entry goes to a private config folder, the settings to a
// private file that ImGui saves a quarter of a second after they are marked
// (once the save the new windows caused, at the default rate, is done).
class StoredSwitches : public MenuBar {
  protected:
    fs::path folder;
    std::string settingsFile;
    std::string oldConfigHome;

    void SetUp() override {
        MenuBar::SetUp();
        char pattern[] = "/tmp/oviquel-menu.XXXXXX";
        folder = mkdtemp(pattern);
        if (const char* home = getenv("XDG_CONFIG_HOME")) oldConfigHome = home;
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        settingsFile = (folder / "imgui.ini").string();
        currentAppData = &appData;
        RegisterSettingsHandler();
        ImGui::GetIO().IniFilename = settingsFile.c_str();
        ImGui::GetIO().IniSavingRate = 0.25f;
        // Six seconds of frames: the save that the new windows caused is done.
        for (int i = 0; i < 360; ++i) ui.Frame();
    }
    void TearDown() override {
        ImGui::GetIO().IniFilename = nullptr;
        currentAppData = nullptr;
        if (oldConfigHome.empty()) {
            unsetenv("XDG_CONFIG_HOME");
        } else {
            setenv("XDG_CONFIG_HOME", oldConfigHome.c_str(), 1);
        }
        fs::remove_all(folder);
    }

    // Frames for up to a second of ImGui's time until the file says it.
    bool SavedWithin(const std::string& line) {
        for (int i = 0; i < 60; ++i) {
            if (ReadFile(settingsFile).find(line) != std::string::npos) return true;
            ui.Frame();
        }
        return false;
    }
};

TEST_F(StoredSwitches, AutostartRegistersAtOnceAndReachesTheSettingsFileWithinTheSaveDelay) {
    const fs::path entry = folder / "config" / "autostart" / "VireloTool.desktop";
    ASSERT_NE(ReadFile(settingsFile).find("autostart=0"), std::string::npos);
    OpenMenu("Settings");

    ClickMenuItem("Autostart");
    EXPECT_TRUE(appData.autostart);
    EXPECT_TRUE(fs::exists(entry));
    EXPECT_TRUE(SavedWithin("autostart=1")) << ReadFile(settingsFile);

    ClickMenuItem("Autostart");
    EXPECT_FALSE(appData.autostart);
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_TRUE(SavedWithin("autostart=0")) << ReadFile(settingsFile);
}
#endif

}  // namespace
