// The tray icon on Windows: a notification-area icon of the program's window,
// its events seen by a hook of the user-interface thread, and a popup menu.
//
// Provides: AddTrayIcon as Shell_NotifyIconW NIM_ADD (id 420, callback
// message 0x8001, NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP, icon group
// 109 from LoadIconMetric at LIM_SMALL, string 112 from LoadStringW), then
// NIM_SETVERSION with version 4; a WH_CALLWNDPROC hook of the thread (never
// removed) sees the callback message: the low word of its lParam is the
// event, the high word the icon id, wParam the position. WM_LBUTTONUP goes to
// onActivate, WM_MBUTTONUP to onMiddleClick, WM_CONTEXTMENU to onContextMenu,
// each with the position; "TaskbarCreated" (the shell restarted and lost
// every icon) adds the icon again and sets its version again. The hook
// decides with a few comparisons and always passes the message on.
// SetTrayIconToolTip as NIM_MODIFY with NIF_TIP | NIF_SHOWTIP.
// SetTrayIconLevel as NIM_MODIFY with NIF_ICON, the level's icon group
// (120 to 123, light glyphs, for a dark taskbar; 124 to 127, dark glyphs,
// for a light one) from LoadIconMetric at LIM_SMALL. Which taskbar: the DWORD
// SystemUsesLightTheme under the current user's
// Software\Microsoft\Windows\CurrentVersion\Themes\Personalize key
// (absent or unreadable: dark), read when the icon is added and again when a
// WM_SETTINGCHANGE "ImmersiveColorSet" reaches the hook; a change shows the
// level's other picture at once.
// OpenTrayMenu: CreatePopupMenu with one string item per entry (MF_CHECKED
// where checked), the owner window put in the foreground first (without it
// the menu does not close when the user clicks elsewhere), TrackPopupMenuEx
// returning the chosen command, a WM_NULL posted to the owner as the shell
// asks, and onCommand run.
// Cannot: scrolling, since Windows sends notification icons no wheel
// messages; and the icon is always reachable (an icon that does not fit goes
// to the overflow area), so onReachabilityChanged is never called. Adding,
// versioning and removing are not checked: a failure there is silent.
#include "platform/tray_icon.h"

#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/win32/tray_icon_id.h"

#define GLFW_EXPOSE_NATIVE_WIN32
#include <GLFW/glfw3.h>
#include <GLFW/glfw3native.h>

namespace {

constexpr UINT trayCallbackMessage = WM_APP + 1;
constexpr WORD programIconId = 109;
constexpr const wchar_t* personalizeKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr UINT toolTipStringId = 112;

// The record the icon was added with, kept for adding it again after a shell
// restart: in docked mode the tray icon is the only way back to the window.
// No owner once the icon has been removed.
NOTIFYICONDATAW trayRecord = {};
TrayIconHandlers handlers;
std::vector<TrayMenuEntry> shownEntries;
// Sent to every top-level window when the shell (re)starts its taskbar.
UINT taskbarCreatedMessage = 0;
bool hooked = false;
bool lightTaskbar = false;
bool levelSet = false;
TrayIconLevel shownLevel = TrayIconLevel::Muted;
WORD groupShown = 0;

// As the program's other failure lines: the message, the code in lower-case
// hexadecimal.
void PrintFailureLine(std::string_view message, unsigned long code) {
    std::printf("%.*s%lx\n", static_cast<int>(message.size()), message.data(), code);
    std::fflush(stdout);
}

bool ReadLightTaskbar() {
    DWORD value = 0;
    DWORD size = sizeof(value);
    return RegGetValueW(HKEY_CURRENT_USER, personalizeKey, L"SystemUsesLightTheme",
                        RRF_RT_REG_DWORD, nullptr, &value, &size) == ERROR_SUCCESS &&
           value != 0;
}

// The level's picture for the taskbar as it is, into the record and to the
// shell. The icon it replaces is destroyed: LoadIconMetric's are the
// caller's.
void ShowLevelIcon() {
    const WORD group =
        static_cast<WORD>((lightTaskbar ? lightTaskbarLevelIcons : darkTaskbarLevelIcons) +
                          static_cast<WORD>(shownLevel));
    HICON icon = nullptr;
    const HRESULT loaded =
        LoadIconMetric(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(group), LIM_SMALL, &icon);
    if (FAILED(loaded)) {
        PrintFailureLine("Failed to load tray icon image: ", static_cast<unsigned long>(loaded));
        return;
    }
    const HICON replaced = trayRecord.hIcon;
    trayRecord.hIcon = icon;
    groupShown = group;
    NOTIFYICONDATAW data = {};
    data.cbSize = sizeof(NOTIFYICONDATAW);
    data.hWnd = trayRecord.hWnd;
    data.uID = trayIconId;
    data.uFlags = NIF_ICON;
    data.hIcon = icon;
    Shell_NotifyIconW(NIM_MODIFY, &data);
    if (replaced != nullptr) DestroyIcon(replaced);
}

// lParam of WM_SETTINGCHANGE: the name of what changed, or nothing.
bool NamesImmersiveColorSet(LPARAM lParam) {
    const auto* area = reinterpret_cast<const wchar_t*>(lParam);
    return area != nullptr && std::wstring_view(area) == L"ImmersiveColorSet";
}

void AddAndVersion(NOTIFYICONDATAW record) {
    Shell_NotifyIconW(NIM_ADD, &record);
    record.uVersion = NOTIFYICON_VERSION_4;
    Shell_NotifyIconW(NIM_SETVERSION, &record);
}

std::wstring Wide(const char* utf8) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    std::wstring wide(static_cast<size_t>(length > 0 ? length : 1), L'\0');
    if (length > 0) MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide.data(), length);
    wide.resize(wide.size() - 1);
    return wide;
}

// Runs for every message sent to the thread's windows.
LRESULT CALLBACK TrayHookProc(int code, WPARAM wParam, LPARAM lParam) {
    if (code >= 0 && trayRecord.hWnd != nullptr) {
        const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (sent->message == trayCallbackMessage && HIWORD(sent->lParam) == trayIconId) {
            // Version 4 puts the pointer's screen position in wParam.
            const int x = static_cast<short>(LOWORD(sent->wParam));
            const int y = static_cast<short>(HIWORD(sent->wParam));
            switch (LOWORD(sent->lParam)) {
                case WM_LBUTTONUP:
                    if (handlers.onActivate) handlers.onActivate(x, y);
                    break;
                case WM_MBUTTONUP:
                    if (handlers.onMiddleClick) handlers.onMiddleClick();
                    break;
                case WM_CONTEXTMENU:
                    if (handlers.onContextMenu) handlers.onContextMenu(x, y);
                    break;
                default:
                    break;
            }
        } else if (sent->message == taskbarCreatedMessage && taskbarCreatedMessage != 0) {
            AddAndVersion(trayRecord);
        } else if (sent->message == WM_SETTINGCHANGE && NamesImmersiveColorSet(sent->lParam)) {
            // Sent to each top-level window of the thread: only a change acts.
            const bool light = ReadLightTaskbar();
            if (light != lightTaskbar) {
                lightTaskbar = light;
                if (levelSet) ShowLevelIcon();
            }
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

void AddTrayIcon(GLFWwindow* window, TrayIconHandlers newHandlers) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    handlers = std::move(newHandlers);

    NOTIFYICONDATAW& data = trayRecord;
    data = {};
    data.cbSize = sizeof(NOTIFYICONDATAW);
    data.hWnd = glfwGetWin32Window(window);
    data.uID = trayIconId;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
    data.uCallbackMessage = trayCallbackMessage;
    const HRESULT loaded =
        LoadIconMetric(instance, MAKEINTRESOURCEW(programIconId), LIM_SMALL, &data.hIcon);
    if (FAILED(loaded)) {
        PrintFailureLine("Failed to load tray icon image: ", static_cast<unsigned long>(loaded));
    }
    groupShown = SUCCEEDED(loaded) ? programIconId : 0;
    lightTaskbar = ReadLightTaskbar();
    levelSet = false;
    if (LoadStringW(instance, toolTipStringId, data.szTip,
                    static_cast<int>(std::size(data.szTip))) == 0) {
        PrintFailureLine("Failed to load tray icon text: ", GetLastError());
    }
    AddAndVersion(data);

    // Once for the thread; it stays until the process ends.
    if (hooked) return;
    hooked = true;
    taskbarCreatedMessage = RegisterWindowMessageW(L"TaskbarCreated");
    if (SetWindowsHookExW(WH_CALLWNDPROC, TrayHookProc, instance, GetCurrentThreadId()) ==
        nullptr) {
        PrintFailureLine("Failed to hook tray icon events: ", GetLastError());
    }
}

void SetTrayIconLevel(TrayIconLevel level) {
    if (trayRecord.hWnd == nullptr || (levelSet && level == shownLevel)) return;
    levelSet = true;
    shownLevel = level;
    ShowLevelIcon();
}

WORD TrayIconGroupShown() {
    return trayRecord.hWnd != nullptr ? groupShown : 0;
}

void SetTrayIconToolTip(const std::string& toolTip) {
    if (trayRecord.hWnd == nullptr) return;
    const std::wstring wide = Wide(toolTip.c_str());
    const size_t length = std::min(wide.size(), std::size(trayRecord.szTip) - 1);
    wide.copy(trayRecord.szTip, length);
    trayRecord.szTip[length] = L'\0';
    NOTIFYICONDATAW data = {};
    data.cbSize = sizeof(NOTIFYICONDATAW);
    data.hWnd = trayRecord.hWnd;
    data.uID = trayIconId;
    data.uFlags = NIF_TIP | NIF_SHOWTIP;
    std::copy(std::begin(trayRecord.szTip), std::end(trayRecord.szTip), data.szTip);
    Shell_NotifyIconW(NIM_MODIFY, &data);
}

void RemoveTrayIcon() {
    if (trayRecord.hWnd == nullptr) return;
    NOTIFYICONDATAW data = {};
    data.cbSize = sizeof(NOTIFYICONDATAW);
    data.hWnd = trayRecord.hWnd;
    data.uID = trayIconId;
    Shell_NotifyIconW(NIM_DELETE, &data);
    if (trayRecord.hIcon != nullptr) DestroyIcon(trayRecord.hIcon);
    trayRecord.hIcon = nullptr;
    trayRecord.hWnd = nullptr;
    levelSet = false;
    handlers = {};
}

bool TrayIconReachable() {
    return true;
}

void SetTrayMenuEntries(const std::vector<TrayMenuEntry>& entries) {
    if (entries != shownEntries) shownEntries = entries;
}

void OpenTrayMenu(int x, int y) {
    const HWND owner = trayRecord.hWnd;
    if (owner == nullptr) return;
    HMENU menu = CreatePopupMenu();
    if (menu == nullptr) return;
    for (const TrayMenuEntry& entry : shownEntries) {
        const UINT flags = MF_STRING | (entry.checkable && entry.checked ? MF_CHECKED : 0);
        AppendMenuW(menu, flags, static_cast<UINT_PTR>(entry.command), Wide(entry.label).c_str());
    }
    SetForegroundWindow(owner);
    const int chosen = static_cast<int>(TrackPopupMenuEx(
        menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, x, y, owner, nullptr));
    PostMessageW(owner, WM_NULL, 0, 0);
    DestroyMenu(menu);
    if (chosen != 0 && handlers.onCommand) handlers.onCommand(static_cast<TrayCommand>(chosen));
}
