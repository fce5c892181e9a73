// Global hotkeys on Windows: RegisterHotKey for the program's window.
//
// Provides: RegisterHotkey as RegisterHotKey with MOD_NOREPEAT, so that a held
// combination acts once; ERROR_HOTKEY_ALREADY_REGISTERED is heldElsewhere.
// WM_HOTKEY is posted, not sent, so the thread's WH_CALLWNDPROC hook never
// sees it; a WH_GETMESSAGE hook of the user-interface thread takes it as
// GLFW's message loop removes it from the queue, and hands it to the handler.
// IsSystemCombination: none that RegisterHotKey would not refuse by itself.
// StartKeyCapture: a WH_KEYBOARD_LL hook, which runs on the user-interface
// thread while its message loop waits, ahead of every hotkey.
// Cannot: keys without a virtual-key code here (unsupported).
#include "platform/hotkeys.h"

#include <cstdio>
#include <utility>

#include "platform/win32/win32_system.h"

#define GLFW_EXPOSE_NATIVE_WIN32
#include <GLFW/glfw3.h>
#include <GLFW/glfw3native.h>

namespace {

struct Service {
    HWND window = nullptr;
    HHOOK hook = nullptr;
    HHOOK keyboardHook = nullptr;  // while the keys are captured
    KeyCaptureHandler capture = nullptr;
    void* captureUser = nullptr;
    HotkeyHandler handler = nullptr;
    void* user = nullptr;
    bool registered[64] = {};
};

Service* service = nullptr;

UINT VirtualKeyOf(int key) {
    if (key >= GLFW_KEY_A && key <= GLFW_KEY_Z) return 'A' + (key - GLFW_KEY_A);
    if (key >= GLFW_KEY_0 && key <= GLFW_KEY_9) return '0' + (key - GLFW_KEY_0);
    if (key >= GLFW_KEY_F1 && key <= GLFW_KEY_F24) return VK_F1 + (key - GLFW_KEY_F1);
    switch (key) {
        case GLFW_KEY_SPACE:
            return VK_SPACE;
        case GLFW_KEY_INSERT:
            return VK_INSERT;
        case GLFW_KEY_DELETE:
            return VK_DELETE;
        case GLFW_KEY_HOME:
            return VK_HOME;
        case GLFW_KEY_END:
            return VK_END;
        case GLFW_KEY_PAGE_UP:
            return VK_PRIOR;
        case GLFW_KEY_PAGE_DOWN:
            return VK_NEXT;
        case GLFW_KEY_LEFT:
            return VK_LEFT;
        case GLFW_KEY_RIGHT:
            return VK_RIGHT;
        case GLFW_KEY_UP:
            return VK_UP;
        case GLFW_KEY_DOWN:
            return VK_DOWN;
        case GLFW_KEY_PAUSE:
            return VK_PAUSE;
        default:
            return 0;
    }
}

UINT ModifiersOf(unsigned modifiers) {
    UINT flags = MOD_NOREPEAT;
    if ((modifiers & hotkey_modifier::ctrl) != 0) flags |= MOD_CONTROL;
    if ((modifiers & hotkey_modifier::alt) != 0) flags |= MOD_ALT;
    if ((modifiers & hotkey_modifier::shift) != 0) flags |= MOD_SHIFT;
    if ((modifiers & hotkey_modifier::super) != 0) flags |= MOD_WIN;
    return flags;
}

LRESULT CALLBACK HotkeyHookProc(int code, WPARAM wParam, LPARAM lParam) {
    if (code >= 0 && wParam == PM_REMOVE && service != nullptr) {
        const auto* message = reinterpret_cast<const MSG*>(lParam);
        if (message->message == WM_HOTKEY && message->hwnd == service->window &&
            message->wParam < 64 && service->registered[message->wParam]) {
            service->handler(static_cast<int>(message->wParam), service->user);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// The GLFW key of a virtual key, among those a binding can name and the
// editor's Escape and Backspace; 0 for any other.
int GlfwKeyOf(DWORD virtualKey) {
    if (virtualKey == VK_ESCAPE) return GLFW_KEY_ESCAPE;
    if (virtualKey == VK_BACK) return GLFW_KEY_BACKSPACE;
    for (int key = GLFW_KEY_SPACE; key <= GLFW_KEY_LAST; ++key) {
        if (VirtualKeyOf(key) == virtualKey) return key;
    }
    return 0;
}

bool Held(int virtualKey) {
    return (GetAsyncKeyState(virtualKey) & 0x8000) != 0;
}

bool IsModifierKey(DWORD virtualKey) {
    switch (virtualKey) {
        case VK_SHIFT:
        case VK_LSHIFT:
        case VK_RSHIFT:
        case VK_CONTROL:
        case VK_LCONTROL:
        case VK_RCONTROL:
        case VK_MENU:
        case VK_LMENU:
        case VK_RMENU:
        case VK_LWIN:
        case VK_RWIN:
            return true;
        default:
            return false;
    }
}

// Every other key goes to the handler and no further: not to the window in
// front, not to another program's hotkey. The modifiers pass, so that the
// system never sees one pressed without its release.
LRESULT CALLBACK CaptureHookProc(int code, WPARAM wParam, LPARAM lParam) {
    if (code != HC_ACTION || service == nullptr || service->capture == nullptr)
        return CallNextHookEx(nullptr, code, wParam, lParam);
    const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
    if (IsModifierKey(key->vkCode)) return CallNextHookEx(nullptr, code, wParam, lParam);
    if (wParam == WM_KEYDOWN || wParam == WM_SYSKEYDOWN) {
        unsigned modifiers = 0;
        if (Held(VK_CONTROL)) modifiers |= hotkey_modifier::ctrl;
        if (Held(VK_MENU)) modifiers |= hotkey_modifier::alt;
        if (Held(VK_SHIFT)) modifiers |= hotkey_modifier::shift;
        if (Held(VK_LWIN) || Held(VK_RWIN)) modifiers |= hotkey_modifier::super;
        service->capture({GlfwKeyOf(key->vkCode), modifiers}, service->captureUser);
        // The key is swallowed, so no message ends the loop's wait.
        glfwPostEmptyEvent();
    }
    return 1;
}

}  // namespace

bool StartKeyCapture(KeyCaptureHandler handler, void* user) {
    if (service == nullptr) return false;
    StopKeyCapture();
    service->keyboardHook =
        SetWindowsHookExW(WH_KEYBOARD_LL, CaptureHookProc, GetModuleHandleW(nullptr), 0);
    if (service->keyboardHook == nullptr) return false;
    service->capture = handler;
    service->captureUser = user;
    return true;
}

void StopKeyCapture() {
    if (service == nullptr || service->keyboardHook == nullptr) return;
    UnhookWindowsHookEx(service->keyboardHook);
    service->keyboardHook = nullptr;
    service->capture = nullptr;
    service->captureUser = nullptr;
}

bool IsSystemCombination(KeyCombination) {
    return false;
}

bool StartHotkeys(GLFWwindow* window, HotkeyHandler handler, void* user) {
    if (service != nullptr) return true;
    service = new Service;
    service->window = window != nullptr ? glfwGetWin32Window(window) : nullptr;
    service->handler = handler;
    service->user = user;
    service->hook = SetWindowsHookExW(WH_GETMESSAGE, HotkeyHookProc, GetModuleHandleW(nullptr),
                                      GetCurrentThreadId());
    if (service->hook == nullptr) {
        std::printf("Failed to hook hotkey messages: %lx\n", GetLastError());
        std::fflush(stdout);
        delete std::exchange(service, nullptr);
        return false;
    }
    return true;
}

HotkeyResult RegisterHotkey(int id, KeyCombination combination, const char*) {
    if (service == nullptr || id < 0 || id >= 64) return HotkeyResult::unsupported;
    UnregisterHotkey(id);
    const UINT key = VirtualKeyOf(combination.key);
    if (key == 0) return HotkeyResult::unsupported;
    if (!RegisterHotKey(service->window, id, ModifiersOf(combination.modifiers), key)) {
        const DWORD error = GetLastError();
        if (error == ERROR_HOTKEY_ALREADY_REGISTERED) return HotkeyResult::heldElsewhere;
        std::printf("Failed to register hotkey: %lx\n", error);
        std::fflush(stdout);
        return HotkeyResult::unsupported;
    }
    service->registered[id] = true;
    return HotkeyResult::registered;
}

void UnregisterHotkey(int id) {
    if (service == nullptr || id < 0 || id >= 64 || !service->registered[id]) return;
    UnregisterHotKey(service->window, id);
    service->registered[id] = false;
}

void StopHotkeys() {
    if (service == nullptr) return;
    StopKeyCapture();
    for (int id = 0; id < 64; ++id) UnregisterHotkey(id);
    UnhookWindowsHookEx(service->hook);
    delete std::exchange(service, nullptr);
}
