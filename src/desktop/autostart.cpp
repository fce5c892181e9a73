// The current user's Run entry, written or deleted to match the flag, and
// read back so that the checkbox shows what is there.
#include "desktop/autostart.h"

#include <cstdio>
#include <string>

#include "platform/autostart_entry.h"
#include "platform/system.h"
#include "util/check_result.h"
#include "util/executable_path.h"

namespace {
constexpr const wchar_t* runKeyPath = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const wchar_t* valueName = L"VireloTool";
// What SetAutostart stores for a path: quoted, so that a path with blanks is
// not read as a shorter program followed by arguments.
std::wstring CommandLine(const std::wstring& path) {
    return L"\"" + path + L"\"";
}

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
        const std::wstring command = CommandLine(path);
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

bool AutostartRegistered() {
    std::wstring path;
    if (GetExecutablePath(path) < 0) return false;
    WCHAR stored[32768] = {};
    DWORD size = sizeof(stored);
    if (RegGetValueW(HKEY_CURRENT_USER, runKeyPath, valueName, RRF_RT_REG_SZ, nullptr, stored,
                     &size) != ERROR_SUCCESS) {
        return false;
    }
    return stored == CommandLine(path) || stored == path;
}

bool ChangeAutostart(bool wanted) {
    SetAutostart(wanted);
    const bool registered = AutostartRegistered();
    if (registered != wanted) {
        const std::string where = AutostartEntryLocation(valueName);
        if (wanted) {
            std::printf("Autostart stays off: %s could not be written.\n", where.c_str());
        } else {
            std::printf("Autostart stays on: %s could not be removed.\n", where.c_str());
        }
        std::fflush(stdout);
    }
    return registered;
}

bool StartAutostart(bool stored, bool wasStored) {
    if (!wasStored && AutostartRegistered()) return true;
    return ChangeAutostart(stored);
}
