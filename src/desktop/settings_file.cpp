#include "desktop/settings_file.h"

#include <cstdio>
#include <string>
#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

#include "desktop/settings_lines.h"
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

// ImGui's own section types. The program keeps nothing of them: its windows
// are placed by the layout on every frame and its tables store nothing, and
// ImGui writes the windows it has anew at each save. ImGui looks each of
// these sections up among all it has read before, so a file of many of them
// would take minutes to read.
bool IsImGuisOwn(std::string_view type) {
    return type == "Window" || type == "Table" || type == "Docking";
}

bool HasHandler(std::string_view type) {
    const ImGuiContext& context = *ImGui::GetCurrentContext();
    for (const ImGuiSettingsHandler& handler : context.SettingsHandlers) {
        if (type == handler.TypeName) return true;
    }
    return false;
}

// The text with only the program's own sections, in one pass over it, lines
// split as ImGui splits them. Whatever else there is (a section of no known
// type, a line before any section, a line with a NUL byte, which ImGui would
// cut short) is told about and left out.
std::string ProgramSections(std::string_view text) {
    std::string kept;
    bool keeping = false;
    std::string_view section;  // the type of the section being kept
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty() || line[0] == ';') continue;  // ImGui's comments
        if (line[0] == '[' && line.back() == ']') {
            // "[Type][Name]", as ImGui finds it: the first "]", then a "[".
            const std::string_view inner = line.substr(1, line.size() - 2);
            const size_t typeEnd = inner.find(']');
            const bool header = typeEnd != std::string_view::npos &&
                                inner.find('[', typeEnd + 1) != std::string_view::npos;
            if (!header) {
                if (keeping) TellUnknownSettingLine(section, line);
                continue;  // ImGui ignores it
            }
            section = inner.substr(0, typeEnd);
            keeping = !IsImGuisOwn(section) && HasHandler(section) &&
                      line.find('\0') == std::string_view::npos;
            if (!keeping && !IsImGuisOwn(section)) TellUnknownSettingSection(line);
        } else if (line.find('\0') != std::string_view::npos) {
            if (keeping) TellUnknownSettingLine(section, line);
            continue;
        } else if (section.empty()) {
            TellUnknownSettingLine("", line);
            continue;
        }
        if (!keeping) continue;
        kept += line;
        kept += '\n';
    }
    return kept;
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
        case FileRead::read: {
            // Empty, ImGui would read its own buffer past its end.
            const std::string sections = ProgramSections(text);
            if (sections.empty()) {
                FinishSettingsRead();
            } else {
                ImGui::LoadIniSettingsFromMemory(sections.data(), sections.size());
            }
            // Read once: ImGui must not look for the file itself.
            ImGui::GetCurrentContext()->SettingsLoaded = true;
            return;
        }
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
