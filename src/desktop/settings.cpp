// The application's section of "imgui.ini": ImGui finds the section and
// splits its lines; these callbacks read and write the stored flags of
// the ApplicationData that the handler carries as its user data.
#include "desktop/settings.h"

#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

#include "desktop/application_data.h"
#include "desktop/settings_lines.h"

namespace {

constexpr const char* typeName = "ApplicationSettings";

// Each switch takes "0" or "1" alone; anything else keeps what the key had
// (after the section's header, false) and says so.

// Screen coordinates beyond any desktop are no place.
constexpr long farthest = 100000;

// "x,y": two whole numbers in decimal, each with an optional minus sign.
bool ReadNumber(std::string_view text, int& number) {
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) text.remove_prefix(1);
    if (text.empty() || text.size() > 6) return false;
    long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value > farthest) return false;
    number = static_cast<int>(negative ? -value : value);
    return true;
}

bool ReadWindowPosition(std::string_view value, int& x, int& y) {
    const size_t comma = value.find(',');
    return comma != std::string_view::npos && ReadNumber(value.substr(0, comma), x) &&
           ReadNumber(value.substr(comma + 1), y);
}
}  // namespace

void* SettingsReadOpen(ImGuiContext*, ImGuiSettingsHandler* handler, const char*) {
    auto& appData = *static_cast<ApplicationData*>(handler->UserData);
    appData.autostart = false;
    appData.docked = false;
    appData.showDisabledDevices = false;
    appData.autostartStored = false;
    appData.windowPlaceKept = false;
    appData.applicationsShown.clear();
    return &appData;
}

void SettingsReadLine(ImGuiContext*, ImGuiSettingsHandler*, void* entry, const char* text) {
    auto& appData = *static_cast<ApplicationData*>(entry);
    const std::string_view line = TrimmedSettingLine(text);
    if (line.empty()) return;
    if (const auto value = SettingValue(line, "docked")) {
        ReadSettingSwitch("docked", *value, appData.docked);
    } else if (const auto value = SettingValue(line, "autostart")) {
        // Without a stored choice the autostart entry decides.
        ReadSettingSwitch("autostart", *value, appData.autostart,
                          appData.autostartStored ? "" : "the autostart entry's state");
        if (*value == "0" || *value == "1") appData.autostartStored = true;
    } else if (const auto value = SettingValue(line, "showDisabledDevices")) {
        ReadSettingSwitch("showDisabledDevices", *value, appData.showDisabledDevices);
    } else if (const auto value = SettingValue(line, "windowPosition")) {
        int x = 0, y = 0;
        if (ReadWindowPosition(*value, x, y)) {
            appData.windowPlaceKept = true;
            appData.windowX = x;
            appData.windowY = y;
        } else {
            TellUnreadableSetting(
                "windowPosition", *value,
                appData.windowPlaceKept ? "the position before" : "the window manager's place");
        }
    } else if (const auto value = SettingValue(line, "applicationsShown")) {
        // One line per endpoint whose application rows are open.
        if (!value->empty()) appData.applicationsShown.insert(std::string(*value));
    } else {
        TellUnknownSettingLine(typeName, line);
    }
}

void SettingsApplyAll(ImGuiContext*, ImGuiSettingsHandler*) {
    FinishSettingsRead();
}

void SettingsWriteAll(ImGuiContext*, ImGuiSettingsHandler* handler, ImGuiTextBuffer* buffer) {
    const auto& appData = *static_cast<const ApplicationData*>(handler->UserData);
    buffer->appendf("[%s][%s]\n", typeName, typeName);
    buffer->appendf("docked=%i\n", appData.docked ? 1 : 0);
    buffer->appendf("autostart=%i\n", appData.autostart ? 1 : 0);
    buffer->appendf("showDisabledDevices=%i\n", appData.showDisabledDevices ? 1 : 0);
    if (appData.windowPlaceKept) {
        buffer->appendf("windowPosition=%i,%i\n", appData.windowX, appData.windowY);
    }
    for (const std::string& id : appData.applicationsShown) {
        // An id with a line break in it would not read back as one line.
        if (id.find_first_of("\r\n") == std::string::npos) {
            buffer->appendf("applicationsShown=%s\n", id.c_str());
        }
    }
    buffer->append("\n");
}

void RegisterSettingsHandler(ApplicationData& appData) {
    ImGuiSettingsHandler handler;  // every field none until set
    handler.TypeName = typeName;
    handler.TypeHash = ImHashStr(typeName);
    handler.ReadOpenFn = SettingsReadOpen;
    handler.ReadLineFn = SettingsReadLine;
    handler.ApplyAllFn = SettingsApplyAll;
    handler.WriteAllFn = SettingsWriteAll;
    handler.UserData = &appData;  // what the callbacks read and write
    ImGui::GetCurrentContext()->SettingsHandlers.push_back(handler);
}
