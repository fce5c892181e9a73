// The "Hotkeys" section: one "key=value" line per setting, and one
// "leaveOut=" line per endpoint left out of the cycle.
#include "desktop/hotkey_settings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "desktop/key_combination.h"
#include "desktop/settings_lines.h"

namespace {

constexpr const char* typeName = "Hotkeys";
constexpr unsigned ctrlAlt = hotkey_modifier::ctrl | hotkey_modifier::alt;

constexpr HotkeyActionInfo actions[hotkeyActionCount] = {
    {"nextPlayback", "Next playback device", {GLFW_KEY_F11, ctrlAlt}},
    {"nextRecording", "Next recording device", {GLFW_KEY_F7, ctrlAlt}},
    {"toggleMicrophoneMute", "Mute or unmute the microphone", {GLFW_KEY_M, ctrlAlt}},
    {"showOrHideWindow", "Show or hide the window", {GLFW_KEY_F12, ctrlAlt}},
    {"moveApplicationInFront",
     "Move the application in front to the next output",
     {GLFW_KEY_F10, ctrlAlt}},
};

constexpr const char* communicationsKey = "communicationsFollow";
constexpr const char* notifyKey = "notifyOnSwitch";
constexpr const char* leaveOutKey = "leaveOut";

// An endpoint id as the system gives it: text, not too long to be one.
constexpr size_t longestId = 1024;

bool IsEndpointId(std::string_view value) {
    if (value.empty() || value.size() > longestId) return false;
    for (const char c : value) {
        if (static_cast<unsigned char>(c) < 0x20) return false;
    }
    return true;
}

void* ReadOpen(ImGuiContext*, ImGuiSettingsHandler* handler, const char*) {
    auto* settings = static_cast<HotkeySettings*>(handler->UserData);
    ResetHotkeySettings(*settings);
    return settings;
}

void ReadLine(ImGuiContext*, ImGuiSettingsHandler*, void* entry, const char* line) {
    ReadHotkeySettingsLine(*static_cast<HotkeySettings*>(entry), line);
}

void ApplyAll(ImGuiContext*, ImGuiSettingsHandler* handler) {
    FinishHotkeySettings(*static_cast<HotkeySettings*>(handler->UserData));
    FinishSettingsRead();
}

void WriteAll(ImGuiContext*, ImGuiSettingsHandler* handler, ImGuiTextBuffer* buffer) {
    WriteHotkeySettings(*static_cast<const HotkeySettings*>(handler->UserData), *buffer);
}

}  // namespace

const HotkeyActionInfo& InfoOf(HotkeyAction action) {
    return actions[static_cast<int>(action)];
}

std::array<KeyCombination, hotkeyActionCount> HotkeySettings::DefaultBindings() {
    std::array<KeyCombination, hotkeyActionCount> bindings;
    for (int i = 0; i < hotkeyActionCount; ++i) {
        bindings[i] = actions[i].defaultBinding;
        // Where the system keeps Ctrl+Alt with the key for itself, Ctrl+Shift.
        if (IsSystemCombination(bindings[i])) {
            bindings[i].modifiers = hotkey_modifier::ctrl | hotkey_modifier::shift;
        }
    }
    return bindings;
}

void ResetHotkeySettings(HotkeySettings& settings) {
    settings = HotkeySettings();
}

void ReadHotkeySettingsLine(HotkeySettings& settings, const char* text) {
    const std::string_view line = TrimmedSettingLine(text);
    if (line.empty()) return;
    for (int i = 0; i < hotkeyActionCount; ++i) {
        const std::optional<std::string_view> value = SettingValue(line, actions[i].settingsKey);
        if (!value) continue;
        // "key=" alone: the user cleared the binding.
        const std::optional<KeyCombination> combination = ParseKeyCombination(*value);
        if (combination && (combination->key == 0 || (IsGlobalCombination(*combination) &&
                                                      !IsSystemCombination(*combination)))) {
            settings.bindings[i] = *combination;
            std::erase(settings.readOrder, i);
            settings.readOrder.push_back(i);
        } else {
            const std::string kept = FormatKeyCombination(settings.bindings[i]);
            TellUnreadableSetting(actions[i].settingsKey, *value,
                                  kept.empty() ? "no combination" : kept);
        }
        return;
    }
    if (const auto value = SettingValue(line, communicationsKey)) {
        ReadSettingSwitch(communicationsKey, *value, settings.communicationsFollow);
    } else if (const auto value = SettingValue(line, notifyKey)) {
        ReadSettingSwitch(notifyKey, *value, settings.notifyOnSwitch);
    } else if (const auto value = SettingValue(line, leaveOutKey)) {
        if (IsEndpointId(*value)) {
            settings.leftOut.insert(std::string(*value));
        } else {
            TellUnreadableSetting(leaveOutKey, *value, "nothing");
        }
    } else {
        TellUnknownSettingLine(typeName, line);
    }
}

void FinishHotkeySettings(HotkeySettings& settings) {
    std::vector<int> order = settings.readOrder;
    for (int i = 0; i < hotkeyActionCount; ++i) {
        if (std::find(order.begin(), order.end(), i) == order.end()) order.push_back(i);
    }
    for (size_t later = 1; later < order.size(); ++later) {
        KeyCombination& binding = settings.bindings[order[later]];
        if (binding.key == 0) continue;
        for (size_t earlier = 0; earlier < later; ++earlier) {
            if (settings.bindings[order[earlier]] != binding) continue;
            std::printf(
                "Settings: %s is bound to \"%s\" already; \"%s\" is left without a "
                "combination.\n",
                FormatKeyCombination(binding).c_str(), actions[order[earlier]].label,
                actions[order[later]].label);
            std::fflush(stdout);
            binding = {};
            break;
        }
    }
    settings.readOrder.clear();
}

void WriteHotkeySettings(const HotkeySettings& settings, ImGuiTextBuffer& buffer) {
    buffer.appendf("[%s][%s]\n", typeName, typeName);
    for (int i = 0; i < hotkeyActionCount; ++i) {
        buffer.appendf("%s=%s\n", actions[i].settingsKey,
                       FormatKeyCombination(settings.bindings[i]).c_str());
    }
    buffer.appendf("%s=%i\n", communicationsKey, settings.communicationsFollow ? 1 : 0);
    buffer.appendf("%s=%i\n", notifyKey, settings.notifyOnSwitch ? 1 : 0);
    for (const std::string& id : settings.leftOut)
        buffer.appendf("%s=%s\n", leaveOutKey, id.c_str());
    buffer.append("\n");
}

void RegisterHotkeySettingsHandler(HotkeySettings& settings) {
    ImGuiSettingsHandler handler;
    handler.TypeName = typeName;
    handler.TypeHash = ImHashStr(typeName);
    handler.ReadOpenFn = ReadOpen;
    handler.ReadLineFn = ReadLine;
    handler.ApplyAllFn = ApplyAll;
    handler.WriteAllFn = WriteAll;
    handler.UserData = &settings;
    ImGui::GetCurrentContext()->SettingsHandlers.push_back(handler);
}
