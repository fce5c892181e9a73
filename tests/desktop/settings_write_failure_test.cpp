// Settings files that cannot be written, on a real file system: one line
// naming the file and the reason, the settings kept in memory, and the next
// save once the file can be written again stores them. Run as a user that is
// not root (root may write into read-only files and folders).
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "desktop/application_data.h"
#include "desktop/settings.h"
#include "desktop/settings_file.h"
#include "settings_frame.h"

namespace fs = std::filesystem;

namespace {

// Serves as both the user id and the group id the test takes on when it starts as root.
constexpr uid_t nobody = 65534;

// One way to make the save fail. breakIt runs before the settings are loaded, mendIt before the
// last save, and mendIt must leave a place where the file can be written. reason is the system's
// error text that has to end the printed line.
struct FailureCase {
    const char* name;
    std::function<void(const fs::path& folder, const fs::path& file)> breakIt;
    std::function<void(const fs::path& folder, const fs::path& file)> mendIt;
    const char* reason;
};

// The folder's 0555 leaves the file's own permissions alone: it refuses only new, renamed or
// removed entries, so that case depends on the save making such a change in the folder.
const FailureCase failureCases[] = {
    {"ReadOnlyFile", [](const fs::path&, const fs::path& file) { chmod(file.c_str(), 0444); },
     [](const fs::path&, const fs::path& file) { chmod(file.c_str(), 0644); }, "Permission denied"},
    {"ReadOnlyFolder", [](const fs::path& folder, const fs::path&) { chmod(folder.c_str(), 0555); },
     [](const fs::path& folder, const fs::path&) { chmod(folder.c_str(), 0755); },
     "Permission denied"},
    {"DirectoryInItsPlace",
     [](const fs::path&, const fs::path& file) {
         // The file from SetUp has to go first, since a directory cannot be created under a name a
         // regular file still holds. Mending removes the directory again, so the last save starts
         // with no file at all.
         fs::remove(file);
         fs::create_directory(file);
     },
     [](const fs::path&, const fs::path& file) { fs::remove(file); }, "Is a directory"},
};

void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

// A file that cannot be opened gives an empty string, which the length check in the test then
// reports.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class SettingsWriteFailure : public ::testing::TestWithParam<FailureCase> {
  protected:
    void SetUp() override {
        // Effective ids only, so the test can become root again afterwards.
        if (geteuid() == 0) {
            // The group goes first: once the effective user is no longer root, the process may not
            // change its group.
            ASSERT_EQ(setegid(nobody), 0);
            ASSERT_EQ(seteuid(nobody), 0);
            droppedRoot = true;
        }
        folder = fs::temp_directory_path() /
                 ("oviquel-settings-failure-" + std::to_string(getpid()) + "-" + GetParam().name);
        // Created after root is dropped, so the unprivileged user owns the folder and may chmod it
        // and its file.
        fs::create_directories(folder);
        file = folder / "imgui.ini";
        std::ofstream(file) << "[ApplicationSettings][ApplicationSettings]\ndocked=0\n\n";

        ImGui::CreateContext();
        RegisterSettingsHandler(appData);
        appData.settingsFile = file.string();
    }
    void TearDown() override {
        ImGui::DestroyContext();
        // A test that stops early can leave the folder at 0555, and its entries could not be
        // removed then.
        chmod(folder.c_str(), 0755);
        fs::remove_all(folder);
        if (droppedRoot) {
            EXPECT_EQ(seteuid(0), 0);
            EXPECT_EQ(setegid(0), 0);
        }
    }

    // As the program does: ImGui's save delay runs out after a change.
    void SaveAfterChange() {
        ImGui::MarkIniSettingsDirty();
        FrameAfterSavingDelay();
        SaveSettingsIfAsked(appData);
    }

    bool droppedRoot = false;
    fs::path folder;
    fs::path file;
    ApplicationData appData;
};

TEST_P(SettingsWriteFailure, IsToldOnceAndNothingIsLost) {
    GetParam().breakIt(folder, file);
    testing::internal::CaptureStdout();
    LoadSettings(appData);
    appData.docked = true;
    appData.showDisabledDevices = true;
    SaveAfterChange();
    SaveSettings(appData);  // the exit's save
    const std::string out = testing::internal::GetCapturedStdout();

    const std::string expectedEnd = file.string() + ": " + GetParam().reason + "\n";
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    // rfind from position 0 can match only at the start, so this is a prefix check.
    EXPECT_EQ(out.rfind("Failed to ", 0), 0u) << out;
    // Must stop the test here: with a shorter output the unsigned subtraction below would wrap and
    // substr would throw.
    ASSERT_GE(out.size(), expectedEnd.size()) << out;
    EXPECT_EQ(out.substr(out.size() - expectedEnd.size()), expectedEnd);
    EXPECT_TRUE(appData.docked);
    EXPECT_TRUE(appData.showDisabledDevices);

    GetParam().mendIt(folder, file);
    testing::internal::CaptureStdout();
    SaveSettings(appData);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    const std::string text = ReadFile(file);
    // docked turns from the 0 written in SetUp to 1, which shows that the changes made while
    // saving failed reached the file. Only the end of the text is compared, so other sections may
    // come before this one.
    const std::string section =
        "[ApplicationSettings][ApplicationSettings]\ndocked=1\nautostart=0\n"
        "showDisabledDevices=1\n\n";
    ASSERT_GE(text.size(), section.size()) << text;
    EXPECT_EQ(text.substr(text.size() - section.size()), section);
}

INSTANTIATE_TEST_SUITE_P(Files, SettingsWriteFailure, ::testing::ValuesIn(failureCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
