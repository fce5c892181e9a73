// The notification-area icon: added at start with the program's small icon
// and its tooltip, in the version-4 event form; a left-button release on it,
// seen by a hook on the user-interface thread, brings the window back, a
// middle-button release mutes or unmutes the default playback device, the
// context-menu event opens the tray menu (tray_actions.h). When
// the shell restarts ("TaskbarCreated" reaches the window), the same hook
// adds the icon again and sets its version again.
#include "desktop/tray_icon.h"

#include <cstdio>
#include <iterator>

#include <GLFW/glfw3.h>

#include "audio/audio_data.h"
#include "desktop/hotkey_actions.h"
#include "platform/tray_menu.h"
#include "util/check_result.h"

namespace {

constexpr WORD programIconId = 109;
constexpr UINT tooltipStringId = 112;

// The record the icon was added with, kept for adding it again: a shell that
// restarts has lost every icon, and in docked mode the tray icon is the only
// way back to the window. No window once the icon has been removed.
NOTIFYICONDATAW trayRecord = {};
// Sent to every top-level window when the shell (re)starts its taskbar.
UINT taskbarCreatedMessage = 0;
// The record of the window a tray click brings back. A hook procedure is
// handed only the message, so whoever installs the hook leaves it here; no
// click comes once the icon has been removed.
const DrawData* hookDrawData = nullptr;
ApplicationData* hookAppData = nullptr;

void AddAndVersion(NOTIFYICONDATAW record) {
    Shell_NotifyIconW(NIM_ADD, &record);
    record.uVersion = NOTIFYICON_VERSION_4;
    Shell_NotifyIconW(NIM_SETVERSION, &record);
}

}  // namespace

void SetWindowIcons(DrawData& drawData) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    // Never freed: the window keeps using them until the process ends.
    const HANDLE bigIcon =
        LoadImageW(instance, MAKEINTRESOURCEW(programIconId), IMAGE_ICON, 64, 64, LR_DEFAULTCOLOR);
    const HANDLE smallIcon =
        LoadImageW(instance, MAKEINTRESOURCEW(programIconId), IMAGE_ICON, 32, 32, LR_DEFAULTCOLOR);
    SendMessageW(drawData.hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon));
    SendMessageW(drawData.hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon));
    SendMessageW(drawData.hwnd, WM_SETICON, ICON_SMALL2, reinterpret_cast<LPARAM>(smallIcon));
}

void SetUpTrayIcon(DrawData& drawData) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);

    NOTIFYICONDATAW& data = trayRecord;
    data = {};
    data.cbSize = sizeof(NOTIFYICONDATAW);
    data.hWnd = drawData.hwnd;
    data.uID = trayIconId;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
    data.uCallbackMessage = trayCallbackMessage;
    CheckResult(LoadIconMetric(instance, MAKEINTRESOURCEW(programIconId), LIM_SMALL, &data.hIcon),
                "Failed to load tray icon image: ");
    if (LoadStringW(instance, tooltipStringId, data.szTip,
                    static_cast<int>(std::size(data.szTip))) == 0) {
        PrintFailureLine("Failed to load tray icon text: ", GetLastError());
    }

    AddAndVersion(data);

    // What the window does about it is the window behaviour's rule; this
    // only says why.
    if (!TrayIconReachable()) {
        std::printf(
            "No system tray to show the tray icon in: the docked window keeps its "
            "taskbar button and minimises instead of hiding.\n");
        std::fflush(stdout);
    }
}

void InstallTrayHook(DrawData& drawData, ApplicationData& appData) {
    hookDrawData = &drawData;
    hookAppData = &appData;
    taskbarCreatedMessage = RegisterWindowMessageW(L"TaskbarCreated");
    const HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, TrayHookProc, GetModuleHandleW(nullptr),
                                         GetCurrentThreadId());
    if (hook == nullptr) PrintFailureLine("Failed to hook tray icon events: ", GetLastError());
}

void RemoveTrayIcon(DrawData& drawData) {
    NOTIFYICONDATAW data = {};
    data.cbSize = sizeof(NOTIFYICONDATAW);
    data.hWnd = drawData.hwnd;
    data.uID = trayIconId;
    Shell_NotifyIconW(NIM_DELETE, &data);
    trayRecord.hWnd = nullptr;
}

// Runs for every message sent to the thread's windows: a few comparisons,
// and the message always goes on to the next hook.
LRESULT CALLBACK TrayHookProc(int code, WPARAM wParam, LPARAM lParam) {
    if (code >= 0) {
        const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
        const bool fromTheIcon =
            sent->message == trayCallbackMessage && HIWORD(sent->lParam) == trayIconId;
        if (fromTheIcon && LOWORD(sent->lParam) == WM_LBUTTONUP) {
            // Restored before it is shown. GLFW on X11 restores a window the
            // window manager still marks iconified by mapping it and waiting
            // until it becomes visible; for a window shown a moment ago that
            // wait never ends while other events are queued. Showing last
            // also gives it the focus.
            glfwRestoreWindow(hookDrawData->window);
            glfwShowWindow(hookDrawData->window);
        } else if (fromTheIcon && LOWORD(sent->lParam) == WM_MBUTTONUP) {
            ToggleDefaultMuteAndAnnounce(*hookAppData, Flow::playback);
        } else if (fromTheIcon && LOWORD(sent->lParam) == WM_CONTEXTMENU) {
            // Version 4 puts the click's screen position in wParam.
            OpenTrayMenu(hookDrawData->hwnd, static_cast<short>(LOWORD(sent->wParam)),
                         static_cast<short>(HIWORD(sent->wParam)));
        } else if (sent->message == taskbarCreatedMessage && taskbarCreatedMessage != 0 &&
                   trayRecord.hWnd != nullptr) {
            AddAndVersion(trayRecord);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
