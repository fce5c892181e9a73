// The tray icon's menu on Windows: a popup menu, as the shell's own icons
// show theirs.
//
// Provides: OpenTrayMenu as CreatePopupMenu with one string item per entry
// (MF_CHECKED where checked), the owner window put in the foreground first
// (without it the menu does not close when the user clicks elsewhere), then
// TrackPopupMenuEx returning the chosen command, a WM_NULL posted to the
// owner as the shell asks, and the command run.
// Cannot: scrolling, since Windows sends notification icons no wheel
// messages; the scroll handler is never called.
#include "platform/tray_menu.h"

#include <string>

namespace {

std::vector<TrayMenuEntry> shownEntries;
TrayMenuHandlers handlers;

std::wstring Wide(const char* utf8) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    std::wstring wide(static_cast<size_t>(length > 0 ? length : 1), L'\0');
    if (length > 0) MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide.data(), length);
    wide.resize(wide.size() - 1);
    return wide;
}

}  // namespace

void SetTrayMenuHandlers(TrayMenuHandlers newHandlers) {
    handlers = std::move(newHandlers);
}

void SetTrayMenuEntries(const std::vector<TrayMenuEntry>& entries) {
    if (entries != shownEntries) shownEntries = entries;
}

void OpenTrayMenu(HWND owner, int x, int y) {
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
