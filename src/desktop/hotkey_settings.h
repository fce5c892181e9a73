// What the hotkeys do and how they are set: the five actions with their
// bindings, the endpoints left out of the cycle, and two switches; stored in
// a section of "imgui.ini" of their own ("[Hotkeys][Hotkeys]"). A file
// without the section, or a section without a key, gives the defaults.
#pragma once

#include <array>
#include <set>
#include <string>
#include <vector>

#include "platform/hotkeys.h"

struct GLFWwindow;
struct ImGuiTextBuffer;

enum class HotkeyAction {
    nextPlayback,
    nextRecording,
    toggleMicrophoneMute,
    showOrHideWindow,
    moveApplicationInFront,
};
constexpr int hotkeyActionCount = 5;

struct HotkeyActionInfo {
    const char* settingsKey;
    const char* label;  // as the editor lists it
    KeyCombination defaultBinding;
};

const HotkeyActionInfo& InfoOf(HotkeyAction action);

class HotkeySettings {
  public:
    // Indexed by HotkeyAction; a key of 0 is no binding.
    std::array<KeyCombination, hotkeyActionCount> bindings = DefaultBindings();
    // UTF-8 endpoint ids the next-device hotkeys pass over.
    std::set<std::string> leftOut;
    // The switch sets the communications role as well as the device role.
    bool communicationsFollow = false;
    // A hotkey or tray switch shows a notification.
    bool notifyOnSwitch = true;

    // The actions the section's lines bound, in the order read: of two
    // actions with one combination, the later one is left without it.
    std::vector<int> readOrder;

    KeyCombination& Binding(HotkeyAction action) { return bindings[static_cast<int>(action)]; }
    static std::array<KeyCombination, hotkeyActionCount> DefaultBindings();
};

// Where the hotkeys stand in this run: not stored.
class HotkeyState {
  public:
    bool available = false;  // the session offers global hotkeys
    // Per action, what registering its binding gave (an empty binding counts
    // as registered: nothing was asked for).
    std::array<HotkeyResult, hotkeyActionCount> results = {};
    GLFWwindow* window = nullptr;  // the window the show-or-hide hotkey acts on
    // The bindings editor: the action waiting for a combination (-1: none)
    // and the one line it shows about the last choice.
    int capturing = -1;
    std::string editorLine;
    // While it waits with the keyboard to itself (StartKeyCapture): the
    // presses that came, oldest first, not yet looked at.
    bool keyboardCaptured = false;
    std::vector<KeyCombination> capturedPresses;
};

// The section's reader and writer, apart from ImGui for the tests. Open
// resets everything to the defaults; a line that cannot be read keeps the
// value it would have set and prints one line saying so.
void ResetHotkeySettings(HotkeySettings& settings);
void ReadHotkeySettingsLine(HotkeySettings& settings, const char* line);
// After the section: of two actions bound to one combination, the one read
// later (an action the section did not name counts after those it did) is
// left without it, and one line says so.
void FinishHotkeySettings(HotkeySettings& settings);
void WriteHotkeySettings(const HotkeySettings& settings, ImGuiTextBuffer& buffer);

// Appends the section's handler to the current ImGui context; the settings
// must outlive the context.
void RegisterHotkeySettingsHandler(HotkeySettings& settings);
