// The current user's Run entry, written or deleted to match the flag.
#include "desktop/autostart.h"

#include <string>

#include "platform/system.h"
#include "util/check_result.h"
#include "util/executable_path.h"

namespace {
constexpr const wchar_t* runKeyPath = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const wchar_t* valueName = L"VireloTool";
}  // namespace

void SetAutostart(bool enabled) {
    HKEY key = nullptr;
    const LSTATUS opened = RegCreateKeyW(HKEY_CURRENT_USER, runKeyPath, &key);
    if (opened != ERROR_SUCCESS) {
        PrintFailureLine("Failed to find/create autostart run key: ", opened);
        return;
    }

    if (enabled) {
        std::wstring path;
        if (GetExecutablePath(path) < 0) {
            RegCloseKey(key);
            return;
        }
        // Quoted, so that a path with blanks is not read as a shorter program
        // followed by arguments.
        const std::wstring command = L"\"" + path + L"\"";
        const auto size = static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t));
        const LSTATUS written = RegSetValueExW(
            key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()), size);
        if (written != ERROR_SUCCESS) PrintFailureLine("Failed to write autostart key: ", written);
    } else {
        const LSTATUS deleted = RegDeleteValueW(key, valueName);
        if (deleted != ERROR_SUCCESS) PrintFailureLine("Failed to delete autostart key: ", deleted);
    }

    RegCloseKey(key);
}
