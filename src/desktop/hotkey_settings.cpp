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

namespace {

constexpr const char* typeName = "Hotkeys";
constexpr unsigned ctrlAlt = hotkey_modifier::ctrl | hotkey_modifier::alt;

constexpr HotkeyActionInfo actions[hotkeyActionCount] = {
    {"nextPlayback", "Next playback device", {GLFW_KEY_F11, ctrlAlt}},
    {"nextRecording", "Next recording device", {GLFW_KEY_F7, ctrlAlt}},
    {"toggleMicrophoneMute", "Mute or unmute the microphone", {GLFW_KEY_M, ctrlAlt}},
    {"showOrHideWindow", "Show or hide the window", {GLFW_KEY_F12, ctrlAlt}},
};

constexpr const char* communicationsKey = "communicationsFollow";
constexpr const char* notifyKey = "notifyOnSwitch";
constexpr const char* leaveOutKey = "leaveOut";

// The value after "key=", when the line starts with exactly that key.
std::optional<std::string_view> ValueOf(std::string_view line, std::string_view key) {
    if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != '=')
        return std::nullopt;
    std::string_view value = line.substr(key.size() + 1);
    while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.remove_suffix(1);
    return value;
}

void Complain(std::string_view line, const char* keeps) {
    std::printf("Settings: \"%.*s\" cannot be read; %s is used instead.\n",
                static_cast<int>(line.size()), line.data(), keeps);
    std::fflush(stdout);
}

void ReadSwitch(std::string_view line, std::string_view value, bool& flag) {
    if (value == "0" || value == "1") {
        flag = value == "1";
    } else {
        Complain(line, flag ? "1" : "0");
    }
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
    std::string_view line(text);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    for (int i = 0; i < hotkeyActionCount; ++i) {
        const std::optional<std::string_view> value = ValueOf(line, actions[i].settingsKey);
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
            Complain(line, kept.empty() ? "no combination" : kept.c_str());
        }
        return;
    }
    if (const auto value = ValueOf(line, communicationsKey)) {
        ReadSwitch(line, *value, settings.communicationsFollow);
    } else if (const auto value = ValueOf(line, notifyKey)) {
        ReadSwitch(line, *value, settings.notifyOnSwitch);
    } else if (const auto value = ValueOf(line, leaveOutKey)) {
        settings.leftOut.insert(std::string(*value));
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
