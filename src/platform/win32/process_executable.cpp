#include "platform/win32/process_executable.h"

#include <windows.h>

std::wstring ProcessExecutable(uint32_t processId) {
    if (processId == 0) return {};
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (process == nullptr) return {};
    std::wstring path(32768, L'\0');  // the longest path the system allows
    DWORD size = static_cast<DWORD>(path.size());
    if (QueryFullProcessImageNameW(process, 0, path.data(), &size)) {
        path.resize(size);
    } else {
        path.clear();
    }
    CloseHandle(process);
    return path;
}
