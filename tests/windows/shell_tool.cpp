// Plays the shell for the program under test, on its window "Oviquel":
// "close" asks the window to close as its title bar's close button does;
// "forget" drops the program's tray icon, as a shell that crashed has lost
// it; "announce" tells every top-level window that the taskbar is back, as
// Explorer does when it starts.
#include <string>

#include "platform/system.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return 2;
    const std::wstring command = argv[1];
    const HWND window = FindWindowW(nullptr, L"Oviquel");
    if (command == L"close") {
        return window != nullptr && PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0) ? 0 : 1;
    }
    if (command == L"forget") {
        NOTIFYICONDATAW data = {};
        data.cbSize = sizeof(data);
        data.hWnd = window;
        data.uID = 420;
        return window != nullptr && Shell_NotifyIconW(NIM_DELETE, &data) ? 0 : 1;
    }
    if (command == L"announce") {
        const UINT taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
        return SendNotifyMessageW(HWND_BROADCAST, taskbarCreated, 0, 0) ? 0 : 1;
    }
    return 2;
}
