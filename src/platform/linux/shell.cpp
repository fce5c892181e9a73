// Shell calls and window messages, Linux implementation.
//
// Provides:
// - Shell_NotifyIconW: NIM_ADD puts a StatusNotifierItem on the session bus
//   (status_notifier_item.cpp) with the record's tip, its icon in ARGB32 and
//   the owner window's title; NIM_SETVERSION keeps the event form (0, 3, 4);
//   NIM_DELETE takes the item off the bus. A click on the item reaches the
//   thread's WH_CALLWNDPROC hooks as the record's uCallbackMessage on the
//   user-interface thread, through PostUiMessage and DispatchPlatformMessages:
//   Activate as WM_LBUTTONDOWN then WM_LBUTTONUP, SecondaryActivate as the
//   middle button, ContextMenu as the right button then (version 4)
//   WM_CONTEXTMENU. Version 4 puts the event in the low word of lParam, the
//   icon id in the high word and the click position in wParam; earlier
//   versions put the id in wParam and the event in lParam.
//   Adding fails (FALSE) with no session bus; with a bus but no tray host the
//   item is added and waits for one: TrayIconReachable tells, and the handler
//   given to SetTrayReachabilityHandler hears of each change on the
//   user-interface thread.
// - SetWindowsHookExW(WH_CALLWNDPROC, proc, module, calling thread's id) and
//   CallNextHookEx: the calling thread's hooks, the last installed first.
// - SendMessageW: the hooks see the message, then WM_SETICON sets the window's
//   icon (x11_window.cpp); other messages do nothing and return 0.
// - RegisterWindowMessageW: one id from 0xC000 up per name, for this process
//   (compared exactly, where Windows ignores case). Nothing sends
//   "TaskbarCreated" here: the item registers itself again whenever a new
//   watcher appears.
// Does not provide: NIM_MODIFY, balloons, more than one icon at a time, hooks
// of other kinds or for other threads, NIN_SELECT and the hover events.
#include "platform/system.h"

#include <errno.h>

#include <atomic>
#include <cwchar>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/resources.h"
#include "platform/linux/status_notifier_item.h"
#include "platform/linux/ui_queue.h"
#include "platform/linux/window_messages.h"
#include "platform/linux/x11_window.h"

namespace {

// ---- hooks ----

struct Hook {
    HHOOK handle;
    HOOKPROC proc;
};

// Hooks belong to the thread they were installed for.
thread_local std::vector<Hook> callWndProcHooks;
// While a hook runs: the index of the one CallNextHookEx passes on to.
thread_local int nextHook = -1;
std::atomic<uintptr_t> hooksInstalled{0};

LRESULT CallHookAt(int index, int code, WPARAM wParam, LPARAM lParam) {
    if (index < 0) return 0;
    const HOOKPROC proc = callWndProcHooks[static_cast<size_t>(index)].proc;
    const int outer = nextHook;
    nextHook = index - 1;
    const LRESULT result = proc(code, wParam, lParam);
    nextHook = outer;
    return result;
}

// ---- the tray icon ----

struct TrayIcon {
    HWND window;
    UINT id;
    UINT flags;
    UINT callbackMessage;
    UINT version;
};

std::optional<TrayIcon> trayIcon;  // user-interface thread

// Whom to tell that the tray icon became reachable or unreachable; read on
// the user-interface thread when the news is dispatched, so that a handler
// removed meanwhile is not called.
TrayReachabilityHandler reachabilityHandler = nullptr;
void* reachabilityContext = nullptr;

void TellReachabilityChanged() {
    if (reachabilityHandler != nullptr) reachabilityHandler(reachabilityContext);
}

void SendTrayEvent(const TrayIcon& icon, UINT event, int x, int y) {
    if (icon.version >= NOTIFYICON_VERSION_4) {
        RunCallWndProcHooks(icon.window, icon.callbackMessage,
                            MAKEWPARAM(static_cast<WORD>(x), static_cast<WORD>(y)),
                            MAKELPARAM(event, icon.id), false);
    } else {
        RunCallWndProcHooks(icon.window, icon.callbackMessage, icon.id, static_cast<LPARAM>(event),
                            false);
    }
}

// On the user-interface thread, as the shell's messages arrive on Windows.
void DeliverTrayAction(TrayAction action, int x, int y) {
    if (!trayIcon || (trayIcon->flags & NIF_MESSAGE) == 0) return;
    const TrayIcon icon = *trayIcon;
    switch (action) {
        case TrayAction::Activate:
            // A hook may show the window now; its state was dropped when it
            // was unmapped.
            ReapplyExtendedStyle(icon.window);
            SendTrayEvent(icon, WM_LBUTTONDOWN, x, y);
            SendTrayEvent(icon, WM_LBUTTONUP, x, y);
            break;
        case TrayAction::SecondaryActivate:
            SendTrayEvent(icon, WM_MBUTTONDOWN, x, y);
            SendTrayEvent(icon, WM_MBUTTONUP, x, y);
            break;
        case TrayAction::ContextMenu:
            SendTrayEvent(icon, WM_RBUTTONDOWN, x, y);
            SendTrayEvent(icon, WM_RBUTTONUP, x, y);
            if (icon.version >= NOTIFYICON_VERSION_4) SendTrayEvent(icon, WM_CONTEXTMENU, x, y);
            break;
    }
}

StatusNotifierItemHandlers TrayHandlers() {
    StatusNotifierItemHandlers handlers;
    handlers.onAction = [](TrayAction action, int x, int y) {
        PostUiMessage([action, x, y] { DeliverTrayAction(action, x, y); });
    };
    handlers.onReachabilityChanged = [] { PostUiMessage(TellReachabilityChanged); };
    return handlers;
}

// ARGB32 in network byte order, from straight RGBA.
void SetItemIcon(StatusNotifierItemContent& content, const IconImage& image) {
    content.iconWidth = image.width;
    content.iconHeight = image.height;
    const size_t pixels = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    content.iconArgb.resize(pixels * 4);
    for (size_t i = 0; i < pixels; ++i) {
        const unsigned char* rgba = image.rgba + i * 4;
        unsigned char* argb = content.iconArgb.data() + i * 4;
        argb[0] = rgba[3];
        argb[1] = rgba[0];
        argb[2] = rgba[1];
        argb[3] = rgba[2];
    }
}

BOOL AddTrayIcon(const NOTIFYICONDATAW& data) {
    if (trayIcon) return FALSE;
    StatusNotifierItemContent content;
    content.id = program_invocation_short_name;
    content.title = WindowTitle(data.hWnd);
    content.windowId = static_cast<int32_t>(X11WindowId(data.hWnd));
    if ((data.uFlags & NIF_TIP) != 0) {
        const size_t length = wcsnlen(data.szTip, std::size(data.szTip));
        content.toolTip = Utf8FromWide(std::wstring(data.szTip, length));
    }
    if ((data.uFlags & NIF_ICON) != 0) {
        if (const IconImage* image = IconImageFromHandle(data.hIcon)) SetItemIcon(content, *image);
    }
    if (!StartStatusNotifierItem(std::move(content), TrayHandlers())) return FALSE;
    trayIcon = TrayIcon{data.hWnd, data.uID, data.uFlags, data.uCallbackMessage, 0};
    return TRUE;
}

bool IsTrayIcon(const NOTIFYICONDATAW& data) {
    return trayIcon && trayIcon->window == data.hWnd && trayIcon->id == data.uID;
}

}  // namespace

void RunCallWndProcHooks(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                         bool fromThisThread) {
    CWPSTRUCT sent = {lParam, wParam, message, window};
    CallHookAt(static_cast<int>(callWndProcHooks.size()) - 1, 0 /* HC_ACTION */,
               fromThisThread ? 1 : 0, reinterpret_cast<LPARAM>(&sent));
}

void SetTrayReachabilityHandler(TrayReachabilityHandler handler, void* context) {
    reachabilityHandler = handler;
    reachabilityContext = context;
}

HHOOK SetWindowsHookExW(int hookId, HOOKPROC proc, HINSTANCE, DWORD threadId) {
    if (hookId != WH_CALLWNDPROC) {
        SetLastError(ERROR_INVALID_HOOK_FILTER);
        return nullptr;
    }
    if (proc == nullptr) {
        SetLastError(ERROR_INVALID_FILTER_PROC);
        return nullptr;
    }
    if (threadId != GetCurrentThreadId()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const HHOOK handle = reinterpret_cast<HHOOK>(++hooksInstalled);
    callWndProcHooks.push_back({handle, proc});
    return handle;
}

LRESULT CallNextHookEx(HHOOK, int code, WPARAM wParam, LPARAM lParam) {
    return CallHookAt(nextHook, code, wParam, lParam);
}

UINT RegisterWindowMessageW(LPCWSTR name) {
    static std::mutex mutex;
    static std::map<std::wstring, UINT> messages;
    if (name == nullptr || name[0] == L'\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::mutex> lock(mutex);
    const auto [entry, added] =
        messages.try_emplace(name, 0xC000 + static_cast<UINT>(messages.size()));
    return entry->second;
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    RunCallWndProcHooks(window, message, wParam, lParam, true);
    if (message == WM_SETICON) {
        return reinterpret_cast<LRESULT>(
            SetWindowIconOfKind(window, wParam, reinterpret_cast<HICON>(lParam)));
    }
    return 0;
}

BOOL Shell_NotifyIconW(DWORD message, NOTIFYICONDATAW* data) {
    if (data == nullptr || data->cbSize != sizeof(NOTIFYICONDATAW)) return FALSE;
    switch (message) {
        case NIM_ADD:
            return AddTrayIcon(*data);
        case NIM_SETVERSION:
            if (!IsTrayIcon(*data) || data->uVersion > NOTIFYICON_VERSION_4) return FALSE;
            trayIcon->version = data->uVersion;
            return TRUE;
        case NIM_DELETE:
            if (!IsTrayIcon(*data)) return FALSE;
            StopStatusNotifierItem();
            trayIcon.reset();
            return TRUE;
        default:
            return FALSE;
    }
}
