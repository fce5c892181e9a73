// The foreground window's process, and the process tree from a snapshot.
#include "platform/foreground_application.h"

#include <map>

#include "platform/win32/win32_system.h"

#include <tlhelp32.h>

#include "platform/win32/audio_endpoints_com.h"

ForegroundApplication ApplicationInFront(GLFWwindow*) {
    ForegroundApplication front;
    HWND window = GetForegroundWindow();
    if (window == nullptr) return front;
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    front.processId = process;
    wchar_t name[256];
    if (GetClassNameW(window, name, 256) > 0) front.windowClass = Utf8FromWide(name);
    return front;
}

bool ProcessIsWithin(uint32_t process, uint32_t ancestor) {
    if (ancestor == 0) return false;
    if (process == ancestor) return true;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    std::map<DWORD, DWORD> parents;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        parents[entry.th32ProcessID] = entry.th32ParentProcessID;
    }
    CloseHandle(snapshot);
    for (int depth = 0; depth < 64; ++depth) {
        auto found = parents.find(process);
        if (found == parents.end() || found->second == 0) return false;
        process = found->second;
        if (process == ancestor) return true;
    }
    return false;
}
