#include "ui/hotkeys_editor.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>

#include "desktop/hotkey_actions.h"
#include "desktop/key_combination.h"
#include "desktop/settings_file.h"

namespace {

constexpr const char* editorTitle = "Hotkeys";
const ImVec4 heldColor(1.0f, 0.45f, 0.35f, 1.0f);

KeyCombination HeldModifiers(int key) {
    const ImGuiIO& io = ImGui::GetIO();
    unsigned modifiers = 0;
    if (io.KeyCtrl) modifiers |= hotkey_modifier::ctrl;
    if (io.KeyAlt) modifiers |= hotkey_modifier::alt;
    if (io.KeyShift) modifiers |= hotkey_modifier::shift;
    if (io.KeySuper) modifiers |= hotkey_modifier::super;
    return {key, modifiers};
}

// The bindable key pressed this frame, 0 for none.
int PressedKey() {
    for (int key = 0; key <= GLFW_KEY_LAST; ++key) {
        if (IsBindableKey(key) && ImGui::IsKeyPressed(key, false)) return key;
    }
    return 0;
}

void OnCapturedPress(KeyCombination pressed, void* user) {
    static_cast<HotkeyState*>(user)->capturedPresses.push_back(pressed);
}

// The keyboard is taken for the wait where the platform allows it, so that
// a combination another program holds reaches the editor all the same.
void StartCapturing(ApplicationData& appData, int action) {
    HotkeyState& state = appData.hotkeyState;
    state.capturing = action;
    state.editorLine.clear();
    // Pressed again, the action's current combination reaches the editor.
    for (int id = 0; id < hotkeyActionCount; ++id) UnregisterHotkey(id);
    state.capturedPresses.clear();
    state.keyboardCaptured = StartKeyCapture(OnCapturedPress, &state);
}

void StopCapturing(ApplicationData& appData) {
    HotkeyState& state = appData.hotkeyState;
    if (state.keyboardCaptured) StopKeyCapture();
    state.keyboardCaptured = false;
    state.capturedPresses.clear();
    state.capturing = -1;
    ApplyHotkeyBindings(appData);  // the program's own presses reach its hotkeys again
}

// What was pressed since the last frame: from the captured keyboard, or
// else from the window's own keys (Escape, Backspace, a bindable key).
std::vector<KeyCombination> Presses(HotkeyState& state) {
    if (state.keyboardCaptured) return std::exchange(state.capturedPresses, {});
    if (ImGui::IsKeyPressed(GLFW_KEY_ESCAPE, false)) return {{GLFW_KEY_ESCAPE, 0}};
    if (ImGui::IsKeyPressed(GLFW_KEY_BACKSPACE, false)) return {{GLFW_KEY_BACKSPACE, 0}};
    const int key = PressedKey();
    if (key == 0) return {};
    return {HeldModifiers(key)};
}

// Why the combination cannot be the action's binding; empty when it can be.
std::string Refusal(const ApplicationData& appData, int action, KeyCombination combination) {
    const std::string text = FormatKeyCombination(combination);
    if (!IsGlobalCombination(combination)) {
        return text + " would take the key from every program: add Ctrl, Alt or Super.";
    }
    if (IsSystemCombination(combination)) {
        return text + " is taken by the system before any program sees it.";
    }
    for (int other = 0; other < hotkeyActionCount; ++other) {
        if (other != action && appData.hotkeys.bindings[other] == combination) {
            return text + " is already bound to \"" +
                   InfoOf(static_cast<HotkeyAction>(other)).label + "\".";
        }
    }
    return {};
}

// Chooses the first press that can be the binding; Escape cancels.
std::optional<KeyCombination> Chosen(ApplicationData& appData, int action) {
    HotkeyState& state = appData.hotkeyState;
    for (const KeyCombination& press : Presses(state)) {
        if (press.key == GLFW_KEY_ESCAPE) {
            state.editorLine.clear();
            StopCapturing(appData);
            return std::nullopt;
        }
        if (press.key == GLFW_KEY_BACKSPACE) return KeyCombination{};
        if (!IsBindableKey(press.key)) continue;
        state.editorLine = Refusal(appData, action, press);
        if (state.editorLine.empty()) return press;  // else still waiting
    }
    return std::nullopt;
}

void Capture(ApplicationData& appData) {
    HotkeyState& state = appData.hotkeyState;
    const int action = state.capturing;
    const std::optional<KeyCombination> choice = Chosen(appData, action);
    if (!choice) return;
    const KeyCombination chosen = *choice;
    appData.hotkeys.bindings[action] = chosen;
    MarkSettingsChanged(appData);
    StopCapturing(appData);
    if (state.results[action] == HotkeyResult::heldElsewhere) {
        state.editorLine = FormatKeyCombination(chosen) + " is held by another program.";
    } else if (state.results[action] == HotkeyResult::unsupported && state.available) {
        state.editorLine = FormatKeyCombination(chosen) + " cannot be taken here.";
    }
}

// The label, then at bindingX the binding's button and any mark.
void DrawBindingRow(ApplicationData& appData, int action, float bindingX) {
    HotkeyState& state = appData.hotkeyState;
    const KeyCombination binding = appData.hotkeys.bindings[action];
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(InfoOf(static_cast<HotkeyAction>(action)).label);
    ImGui::SameLine(bindingX);
    std::string text = binding.key == 0 ? "None" : FormatKeyCombination(binding);
    constexpr const char* waiting = "Press a combination...";
    if (state.capturing == action) text = waiting;
    const bool held = state.results[action] == HotkeyResult::heldElsewhere && binding.key != 0;
    if (held) ImGui::PushStyleColor(ImGuiCol_Text, heldColor);
    ImGui::PushID(InfoOf(static_cast<HotkeyAction>(action)).settingsKey);
    // One width for every text the button shows, so that the rows line up.
    const float width =
        std::max(ImGui::CalcTextSize(waiting).x, ImGui::CalcTextSize(text.c_str()).x) +
        2.0f * ImGui::GetStyle().FramePadding.x;
    if (ImGui::Button(text.c_str(), ImVec2(width, 0.0f)) && state.capturing < 0) {
        StartCapturing(appData, action);
    }
    ImGui::PopID();
    if (held) {
        // Under the button: a narrow window has no room beside it.
        ImGui::SetCursorPosX(bindingX);
        ImGui::TextUnformatted("(held by another program)");
        ImGui::PopStyleColor();
    }
}

}  // namespace

void OpenHotkeysEditor(ApplicationData& appData) {
    appData.hotkeyState.editorLine.clear();
    ImGui::OpenPopup(editorTitle);
}

void DrawHotkeysEditor(ApplicationData& appData) {
    HotkeyState& state = appData.hotkeyState;
    bool open = true;
    // Centred, so that it grows to both sides and stays on a narrow window.
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    if (!ImGui::BeginPopupModal(editorTitle, &open, ImGuiWindowFlags_AlwaysAutoResize)) {
        if (state.capturing >= 0) StopCapturing(appData);
        return;
    }
    // Escape is the wait's while it waits, and closes the editor otherwise.
    const bool waiting = state.capturing >= 0;
    if (waiting) Capture(appData);
    if (!waiting && ImGui::IsKeyPressed(GLFW_KEY_ESCAPE, false)) ImGui::CloseCurrentPopup();
    if (!state.available) {
        ImGui::TextUnformatted("Global hotkeys are unavailable in this session.");
    }
    float labelWidth = 0.0f;
    for (int action = 0; action < hotkeyActionCount; ++action) {
        const char* label = InfoOf(static_cast<HotkeyAction>(action)).label;
        labelWidth = std::max(labelWidth, ImGui::CalcTextSize(label).x);
    }
    const float bindingX = ImGui::GetCursorPosX() + labelWidth + ImGui::GetStyle().ItemSpacing.x;
    for (int action = 0; action < hotkeyActionCount; ++action) {
        DrawBindingRow(appData, action, bindingX);
    }
    if (!state.editorLine.empty()) ImGui::TextUnformatted(state.editorLine.c_str());
    ImGui::TextDisabled("Choose a binding, then press the new combination.");
    ImGui::TextDisabled("Escape cancels, Backspace clears.");
    if (ImGui::Button("Close") && state.capturing < 0) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

void DrawCycleChoiceItem(ApplicationData& appData, const std::string& id) {
    std::set<std::string>& leftOut = appData.hotkeys.leftOut;
    bool inCycle = leftOut.count(id) == 0;
    if (ImGui::MenuItem("In the hotkey cycle", nullptr, &inCycle)) {
        if (inCycle) {
            leftOut.erase(id);
        } else {
            leftOut.insert(id);
        }
        MarkSettingsChanged(appData);
    }
}
