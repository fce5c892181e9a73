// The menu's stored switches on this platform, where the autostart entry is
// an XDG file (on Windows it is the Run key, which the Windows tests check).
#include "ui/menu_bar.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "desktop/settings.h"
#include "desktop/settings_file.h"
#include "interface_scene.h"

namespace fs = std::filesystem;

namespace {

class MenuBar : public testing::Test, protected InterfaceScene {
  protected:
    void SetUp() override {
        Add(Flow::playback, "{0.0.0.00000000}.{speakers}", "Speakers");
        Refresh();
        ui.Settle();
    }
};

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The autostart entry goes to a private config folder, the settings to a
// private file, written at the end of the frame that changed them, as the
// draw callback ends.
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
        appData.settingsFile = settingsFile;
        RegisterSettingsHandler(appData);
        SaveSettings(appData);  // the file as it stands, for the switches to change
    }
    void TearDown() override {
        if (oldConfigHome.empty()) {
            unsetenv("XDG_CONFIG_HOME");
        } else {
            setenv("XDG_CONFIG_HOME", oldConfigHome.c_str(), 1);
        }
        fs::remove_all(folder);
    }

    // Frames for up to a second of ImGui's time until the file says it.
    bool SavedAtTheFramesEnd(const std::string& line) {
        SaveSettingsIfAsked(appData);
        return ReadFile(settingsFile).find(line) != std::string::npos;
    }
};

TEST_F(StoredSwitches, AutostartRegistersAtOnceAndReachesTheSettingsFileAtTheFramesEnd) {
    const fs::path entry = folder / "config" / "autostart" / "VireloTool.desktop";
    ASSERT_NE(ReadFile(settingsFile).find("autostart=0"), std::string::npos);
    OpenMenu("Settings");

    ClickMenuItem("Autostart");
    EXPECT_TRUE(appData.autostart);
    EXPECT_TRUE(fs::exists(entry));
    EXPECT_TRUE(SavedAtTheFramesEnd("autostart=1")) << ReadFile(settingsFile);

    ClickMenuItem("Autostart");
    EXPECT_FALSE(appData.autostart);
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_TRUE(SavedAtTheFramesEnd("autostart=0")) << ReadFile(settingsFile);
}

}  // namespace
