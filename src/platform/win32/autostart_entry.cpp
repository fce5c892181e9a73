// The autostart entry on Windows: the value "VireloTool" under the current
// user's Run key; see platform/autostart_entry.h.
//
// Provides: AutostartEntry::Open (RegCreateKeyW on HKEY_CURRENT_USER and the
// Run key, created if absent), Write (RegSetValueExW, REG_SZ, the quoted path
// in UTF-16 with its terminator, (length + 3) × 2 bytes), Remove
// (RegDeleteValueW; its 2 for no value is the removal wanted, so 0), the
// destructor (RegCloseKey). Codes are the calls' statuses.
// ReadAutostartEntry: RegGetValueW as REG_SZ; the program is the text inside
// the quotes that open the value, whatever follows them (arguments), or the
// whole value when it is bare (as another tool may have written it: a bare
// path may hold blanks, so nothing in it is taken for arguments).
// AutostartEntrySwitchedOff: always false; Task Manager's switch is not read.
#include "platform/autostart_entry.h"

#include <windows.h>

#include "platform/win32/utf16.h"

namespace {
constexpr const wchar_t* runKeyPath = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const wchar_t* valueName = L"VireloTool";
}  // namespace

struct AutostartEntry::Place {
    HKEY key = nullptr;
};

AutostartEntry::AutostartEntry() = default;

AutostartEntry::~AutostartEntry() {
    if (place) RegCloseKey(place->key);
}

uint32_t AutostartEntry::Open() {
    HKEY key = nullptr;
    const LSTATUS opened = RegCreateKeyW(HKEY_CURRENT_USER, runKeyPath, &key);
    if (opened != ERROR_SUCCESS) return static_cast<uint32_t>(opened);
    place = std::make_unique<Place>(Place{key});
    return ERROR_SUCCESS;
}

uint32_t AutostartEntry::Write(const std::string& program) {
    if (!place) return ERROR_INVALID_HANDLE;
    const std::wstring command = L"\"" + Utf16FromUtf8(program) + L"\"";
    const auto size = static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t));
    return static_cast<uint32_t>(RegSetValueExW(
        place->key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()), size));
}

uint32_t AutostartEntry::Remove() {
    if (!place) return ERROR_INVALID_HANDLE;
    const LSTATUS deleted = RegDeleteValueW(place->key, valueName);
    return deleted == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : static_cast<uint32_t>(deleted);
}

std::optional<std::string> ReadAutostartEntry() {
    WCHAR stored[32768] = {};
    DWORD size = sizeof(stored);
    if (RegGetValueW(HKEY_CURRENT_USER, runKeyPath, valueName, RRF_RT_REG_SZ, nullptr, stored,
                     &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    std::wstring_view command(stored);
    if (!command.empty() && command.front() == L'"') {
        const size_t closing = command.find(L'"', 1);
        if (closing != std::wstring_view::npos) command = command.substr(1, closing - 1);
    }
    return Utf8FromWideText(command);
}

bool AutostartEntrySwitchedOff() {
    return false;
}

std::string AutostartEntryLocation() {
    return "HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\\VireloTool";
}
