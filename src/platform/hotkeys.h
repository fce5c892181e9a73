// Global hotkeys: key combinations that reach the program whichever window
// has the focus, even while its own window is hidden.
//
// Keys are GLFW key codes, the program's one key vocabulary (the bindings
// editor reads them from ImGui, which the GLFW backend feeds with them).
// A press is handed to the handler on the user-interface thread, while the
// frame loop takes its events (GLFW's message loop on Windows,
// DispatchPlatformMessages on Linux); it wakes the loop, which then builds a
// frame that is presented only if the press changed something on screen.
#pragma once

struct GLFWwindow;

namespace hotkey_modifier {
constexpr unsigned ctrl = 1;
constexpr unsigned alt = 2;
constexpr unsigned shift = 4;
constexpr unsigned super = 8;
}  // namespace hotkey_modifier

struct KeyCombination {
    int key = 0;  // a GLFW key code; 0: no combination
    unsigned modifiers = 0;
    bool operator==(const KeyCombination&) const = default;
};

enum class HotkeyResult {
    registered,
    heldElsewhere,  // another program holds the combination already
    unsupported,    // no such key on this platform, or no hotkeys in this session
};

// Whether the system acts on the combination itself before any program sees
// it, so that binding it could never work (an X server switches virtual
// terminals on Ctrl+Alt+F1 to F12).
bool IsSystemCombination(KeyCombination combination);

using HotkeyHandler = void (*)(int id, void* user);

// Starts taking presses for the window's program. False when this session
// offers no global hotkeys; the one line saying so has been printed then.
bool StartHotkeys(GLFWwindow* window, HotkeyHandler handler, void* user);
// Binds id (0 to 63) to the combination, replacing what id had. The
// description (UTF-8) names the action where the desktop lists the program's
// shortcuts.
HotkeyResult RegisterHotkey(int id, KeyCombination combination, const char* description);
void UnregisterHotkey(int id);
// Lets go of every combination; no handler call follows.
void StopHotkeys();

// While the bindings editor waits for a combination, the keyboard is the
// program's alone, so that a combination another program holds reaches it
// too: each key pressed goes to the handler (on the user-interface thread,
// as presses do) with the modifiers held, and to no other program. On X11
// an active keyboard grab, which outranks other clients' key grabs; on
// Windows a low-level keyboard hook, installed for that time only, which
// lets the modifier keys themselves pass. False when it cannot be had (no
// hotkeys started, a Wayland session, another client's active grab); the
// window's own keys are then all there is. Escape and Backspace come as
// GLFW_KEY_ESCAPE and GLFW_KEY_BACKSPACE; keys that cannot be bound, as 0.
using KeyCaptureHandler = void (*)(KeyCombination pressed, void* user);
bool StartKeyCapture(KeyCaptureHandler handler, void* user);
// Gives the keyboard back; no handler call follows.
void StopKeyCapture();
