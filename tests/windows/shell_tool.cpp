// Plays the shell for the program under test, on its window "Oviquel":
// "close" asks the window to close as its title bar's close button does;
// "forget" drops the program's tray icon, as a shell that crashed has lost
// it; "announce" tells every top-level window that the taskbar is back, as
// Explorer does when it starts; "link FILE" prints what a shortcut starts
// (its target, then its arguments, each on a line, UTF-8), as the shell reads it;
// "control WINDOW TEXT" says whether the visible window whose title begins
// with WINDOW shows a control labelled TEXT (exit status 0), and prints
// "checked" or "unchecked" for it; "logon" starts the command of the current
// user's Run value "VireloTool" as the shell does at logon, waits for it and
// ends with its exit status; "loaded DLL" says whether the process of the
// window "Oviquel", shown or not, has DLL loaded (0) or not (1).
#include <cstdio>
#include <string>

#include "platform/win32/win32_system.h"

#include <shobjidl.h>
#include <tlhelp32.h>

namespace {

void PrintLine(const wchar_t* text) {
    char line[4 * MAX_PATH] = {};
    WideCharToMultiByte(CP_UTF8, 0, text, -1, line, sizeof(line), nullptr, nullptr);
    std::printf("%s\n", line);
}

int PrintLink(const wchar_t* file) {
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    IShellLinkW* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link)))) {
        return 1;
    }
    IPersistFile* persisted = nullptr;
    WCHAR target[MAX_PATH] = {};
    WCHAR arguments[MAX_PATH] = {};
    const bool read =
        SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persisted))) &&
        SUCCEEDED(persisted->Load(file, STGM_READ)) &&
        link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH) == S_OK &&
        SUCCEEDED(link->GetArguments(arguments, MAX_PATH));
    if (persisted != nullptr) persisted->Release();
    link->Release();
    if (!read) return 1;
    PrintLine(target);
    PrintLine(arguments);
    return 0;
}

struct ControlSearch {
    const wchar_t* text;
    HWND found;
};

BOOL CALLBACK MatchControl(HWND control, LPARAM param) {
    auto* search = reinterpret_cast<ControlSearch*>(param);
    WCHAR text[256] = {};
    GetWindowTextW(control, text, 256);
    if (IsWindowVisible(control) && std::wstring(text) == search->text) {
        search->found = control;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK MatchWindow(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<ControlSearch*>(param);
    WCHAR title[256] = {};
    GetWindowTextW(window, title, 256);
    if (IsWindowVisible(window) && std::wstring(title).starts_with(search->text)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

int FindControl(const wchar_t* title, const wchar_t* text) {
    // Installers' captions carry a page's subcaption after the title.
    ControlSearch top = {title, nullptr};
    EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&top));
    const HWND window = top.found;
    if (window == nullptr) return 1;
    ControlSearch search = {text, nullptr};
    EnumChildWindows(window, MatchControl, reinterpret_cast<LPARAM>(&search));
    if (search.found == nullptr) return 1;
    const LRESULT state = SendMessageW(search.found, BM_GETCHECK, 0, 0);
    std::printf("%s\n", state == BST_CHECKED ? "checked" : "unchecked");
    return 0;
}

int StartAsAtLogon() {
    WCHAR command[32768] = {};
    DWORD size = sizeof(command);
    if (RegGetValueW(HKEY_CURRENT_USER, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run",
                     L"VireloTool", RRF_RT_REG_SZ, nullptr, command, &size) != ERROR_SUCCESS) {
        return 3;
    }
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        return 4;
    }
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 5;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hProcess);
    return static_cast<int>(status);
}

int HasLoaded(const wchar_t* dll) {
    const HWND window = FindWindowW(nullptr, L"Oviquel");
    DWORD id = 0;
    if (window == nullptr || GetWindowThreadProcessId(window, &id) == 0) return 2;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, id);
    if (snapshot == INVALID_HANDLE_VALUE) return 2;
    MODULEENTRY32W module = {};
    module.dwSize = sizeof(module);
    bool found = false;
    for (bool more = Module32FirstW(snapshot, &module); more && !found;
         more = Module32NextW(snapshot, &module)) {
        found = _wcsicmp(module.szModule, dll) == 0;
    }
    CloseHandle(snapshot);
    return found ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 3 && std::wstring(argv[1]) == L"link") return PrintLink(argv[2]);
    if (argc == 4 && std::wstring(argv[1]) == L"control") return FindControl(argv[2], argv[3]);
    if (argc == 3 && std::wstring(argv[1]) == L"loaded") return HasLoaded(argv[2]);
    if (argc != 2) return 2;
    const std::wstring command = argv[1];
    if (command == L"logon") return StartAsAtLogon();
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
