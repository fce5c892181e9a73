#include "desktop/settings_file.h"

#include <cstdio>
#include <string>

#include <imgui.h>

#include "platform/config_folder.h"

namespace {

// A failure the user was told about is not told again until something else
// happens, so a read-only file gives one line per run, not one per save.
void TellFailure(ApplicationData& appData, const char* what, const std::string& reason) {
    if (reason == appData.settingsFailure) return;
    appData.settingsFailure = reason;
    std::printf("Failed to %s %s: %s\n", what, appData.settingsFile.c_str(), reason.c_str());
    std::fflush(stdout);
}

}  // namespace

void LoadSettings(ApplicationData& appData) {
    ImGui::GetIO().IniFilename = nullptr;  // ImGui then only sets WantSaveIniSettings
    if (appData.settingsFile.empty()) return;
    RemoveLeftoverTemporaryFiles(appData.settingsFile);
    std::string text, reason;
    switch (ReadTextFile(appData.settingsFile, text, reason)) {
        case FileRead::missing:
            return;
        case FileRead::failed:
            TellFailure(appData, "read settings from", reason);
            return;
        case FileRead::read:
            ImGui::LoadIniSettingsFromMemory(text.data(), text.size());
            return;
    }
}

void SaveSettings(ApplicationData& appData) {
    size_t size = 0;
    const char* built = ImGui::SaveIniSettingsToMemory(&size);
    ImGui::GetIO().WantSaveIniSettings = false;  // answered; ImGui leaves that to us
    // A write that fails is not tried again before the next change or the exit.
    appData.settingsChanged = false;
    if (appData.settingsFile.empty()) return;
    const std::string text(built, size);
    std::string onDisk, reason;
    if (ReadTextFile(appData.settingsFile, onDisk, reason) == FileRead::read && onDisk == text) {
        return;
    }
    const std::string failure = ReplaceTextFile(appData.settingsFile, text);
    if (failure.empty()) {
        appData.settingsFailure.clear();
        return;
    }
    TellFailure(appData, "save settings to", failure);
}

void MarkSettingsChanged(ApplicationData& appData) {
    appData.settingsChanged = true;
}

void SaveSettingsIfAsked(ApplicationData& appData) {
    if (appData.settingsChanged || ImGui::GetIO().WantSaveIniSettings) SaveSettings(appData);
}
