// The single-instance claim on Windows.
//
// Provides: ClaimSingleInstance as a named mutex in the user's session
// ("Local\Oviquel-<hash of the key>"; Windows drops it with the process),
// and beside it a named mapping of the same name plus "-window" that holds
// the holder's window once ListenForShowRequests has it. A later start reads
// that window, allows it to take the foreground and sends it the registered
// message "Oviquel.ShowWindow" (SendMessageTimeoutW), which a WH_CALLWNDPROC
// hook on the holder's user-interface thread turns into onShow.
// Cannot: see other sessions or users.
#include "platform/single_instance.h"

#include "platform/win32/win32_system.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <thread>

#define GLFW_EXPOSE_NATIVE_WIN32
#include <GLFW/glfw3.h>
#include <GLFW/glfw3native.h>

namespace {

using Clock = std::chrono::steady_clock;

std::wstring baseName;
HANDLE windowMapping = nullptr;
HWND shownWindow = nullptr;
HHOOK hook = nullptr;
std::function<void()> showCallback;

UINT ShowMessage() {
    static const UINT message = RegisterWindowMessageW(L"Oviquel.ShowWindow");
    return message;
}

uint64_t Hash(const std::string& key) {
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : key) hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

// The holder's window, once it has published one.
HWND PublishedWindow() {
    const std::wstring name = baseName + L"-window";
    const HANDLE mapping = OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str());
    if (mapping == nullptr) return nullptr;
    HWND window = nullptr;
    if (const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, sizeof(uint64_t))) {
        window =
            reinterpret_cast<HWND>(static_cast<uintptr_t>(*static_cast<const uint64_t*>(view)));
        UnmapViewOfFile(view);
    }
    CloseHandle(mapping);
    return window != nullptr && IsWindow(window) ? window : nullptr;
}

LRESULT CALLBACK ShowHookProc(int code, WPARAM wParam, LPARAM lParam) {
    if (code >= 0) {
        const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (sent->message == ShowMessage() && sent->hwnd == shownWindow && showCallback) {
            showCallback();
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

bool ClaimSingleInstance(const std::string& key) {
    wchar_t hex[17];
    std::swprintf(hex, 17, L"%016llx", static_cast<unsigned long long>(Hash(key)));
    baseName = std::wstring(L"Local\\Oviquel-") + hex;
    // Kept open for the life of the process: the mutex is the claim.
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, baseName.c_str());
    if (mutex != nullptr && GetLastError() != ERROR_ALREADY_EXISTS) return true;
    if (mutex == nullptr) return true;  // no claim possible: run as before
    CloseHandle(mutex);

    // The holder may be starting and have no window yet: ask until it has.
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    while (Clock::now() < deadline) {
        if (const HWND window = PublishedWindow()) {
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            AllowSetForegroundWindow(process);
            DWORD_PTR result = 0;
            SendMessageTimeoutW(window, ShowMessage(), 0, 0, SMTO_ABORTIFHUNG, 2000, &result);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::printf("Oviquel runs already but did not answer; this start ends.\n");
    std::fflush(stdout);
    return false;
}

void ListenForShowRequests(GLFWwindow* shown, std::function<void()> onShow) {
    showCallback = std::move(onShow);
    if (!showCallback) {
        if (hook != nullptr) UnhookWindowsHookEx(hook);
        hook = nullptr;
        return;
    }
    const HWND window = glfwGetWin32Window(shown);
    shownWindow = window;
    if (hook == nullptr) {
        hook = SetWindowsHookExW(WH_CALLWNDPROC, ShowHookProc, nullptr, GetCurrentThreadId());
    }
    if (windowMapping == nullptr && !baseName.empty()) {
        const std::wstring name = baseName + L"-window";
        windowMapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                           sizeof(uint64_t), name.c_str());
    }
    if (windowMapping == nullptr) return;
    if (void* view = MapViewOfFile(windowMapping, FILE_MAP_WRITE, 0, 0, sizeof(uint64_t))) {
        *static_cast<uint64_t*>(view) = reinterpret_cast<uintptr_t>(window);
        UnmapViewOfFile(view);
    }
}
