// Shell and window operations, Linux declarations.
//
// Provides:
// - Shell_NotifyIconW: NIM_ADD / NIM_SETVERSION / NIM_DELETE of a
//   StatusNotifierItem on the session bus (sd-bus); a left click (Activate)
//   reaches the WH_CALLWNDPROC hook as message uCallbackMessage with the
//   version-4 lParam, on the UI thread, through DispatchPlatformMessages.
//   (shell.cpp, status_notifier_item.cpp)
// - SetWindowsHookExW(WH_CALLWNDPROC, ..., current thread) / CallNextHookEx,
//   SendMessageW (the hooks, then WM_SETICON: the window icon),
//   RegisterWindowMessageW. (shell.cpp)
// - ShowWindow (map / unmap; SW_SHOW raises and focuses), SetWindowLongPtrW
//   with GWL_EXSTYLE (WS_EX_TOOLWINDOW = utility type, skip taskbar and pager).
//   (x11_window.cpp)
// - LoadIconMetric, LoadImageW, LoadStringW over the resources linked into the
//   executable (icon group 109, string 112). (resources.cpp)
// Does not provide: any other message, hook kind, window style or resource.
#pragma once

#include "platform/linux/win_types.h"
#include "platform/linux/com.h"

constexpr UINT WM_SETICON = 0x0080;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_CONTEXTMENU = 0x007B;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_APP = 0x8000;
constexpr WPARAM ICON_SMALL = 0;
constexpr WPARAM ICON_BIG = 1;
constexpr WPARAM ICON_SMALL2 = 2;
constexpr UINT IMAGE_ICON = 1;
constexpr UINT LR_DEFAULTCOLOR = 0;
constexpr int LIM_SMALL = 0;
constexpr int LIM_LARGE = 1;
constexpr int WH_CALLWNDPROC = 4;
constexpr int SW_HIDE = 0;
constexpr int SW_SHOW = 5;
constexpr int GWL_EXSTYLE = -20;
constexpr LONG_PTR WS_EX_TOOLWINDOW = 0x80;

constexpr DWORD NIM_ADD = 0;
constexpr DWORD NIM_MODIFY = 1;
constexpr DWORD NIM_DELETE = 2;
constexpr DWORD NIM_SETVERSION = 4;
constexpr UINT NIF_MESSAGE = 0x1;
constexpr UINT NIF_ICON = 0x2;
constexpr UINT NIF_TIP = 0x4;
constexpr UINT NIF_SHOWTIP = 0x80;
constexpr UINT NOTIFYICON_VERSION_4 = 4;

constexpr DWORD ERROR_INVALID_INDEX = 1413;
constexpr DWORD ERROR_INVALID_HOOK_FILTER = 1426;
constexpr DWORD ERROR_INVALID_FILTER_PROC = 1427;

constexpr WORD LOWORD(uintptr_t value) {
    return static_cast<WORD>(value & 0xFFFF);
}
constexpr WORD HIWORD(uintptr_t value) {
    return static_cast<WORD>((value >> 16) & 0xFFFF);
}
constexpr DWORD MakeLong(uintptr_t low, uintptr_t high) {
    return static_cast<DWORD>(static_cast<WORD>(low)) |
           (static_cast<DWORD>(static_cast<WORD>(high)) << 16);
}
constexpr LPARAM MAKELPARAM(uintptr_t low, uintptr_t high) {
    return static_cast<LPARAM>(MakeLong(low, high));
}
constexpr WPARAM MAKEWPARAM(uintptr_t low, uintptr_t high) {
    return static_cast<WPARAM>(MakeLong(low, high));
}
inline LPCWSTR MAKEINTRESOURCEW(uintptr_t id) {
    return reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(static_cast<WORD>(id)));
}

struct NOTIFYICONDATAW {
    DWORD cbSize;
    HWND hWnd;
    UINT uID;
    UINT uFlags;
    UINT uCallbackMessage;
    HICON hIcon;
    WCHAR szTip[128];
    DWORD dwState;
    DWORD dwStateMask;
    WCHAR szInfo[256];
    union {
        UINT uTimeout;
        UINT uVersion;
    };
    WCHAR szInfoTitle[64];
    DWORD dwInfoFlags;
    GUID guidItem;
    HICON hBalloonIcon;
};

struct CWPSTRUCT {
    LPARAM lParam;
    WPARAM wParam;
    UINT message;
    HWND hwnd;
};

using HOOKPROC = LRESULT (*)(int code, WPARAM wParam, LPARAM lParam);

BOOL Shell_NotifyIconW(DWORD message, NOTIFYICONDATAW* data);
HRESULT LoadIconMetric(HINSTANCE instance, PCWSTR name, int metric, HICON* icon);
HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags);
int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax);
HHOOK SetWindowsHookExW(int hookId, HOOKPROC proc, HINSTANCE instance, DWORD threadId);
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);
BOOL ShowWindow(HWND window, int command);
LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value);
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
UINT RegisterWindowMessageW(LPCWSTR name);
