// The autostart entry on Windows: the value "VireloTool" under the current
// user's Run key; see platform/autostart_entry.h.
//
// Provides: AutostartEntry::Open (RegCreateKeyW on HKEY_CURRENT_USER and the
// Run key, created if absent), Write (RegSetValueExW, REG_SZ, the quoted path
// and the arguments in UTF-16 with the terminator), Remove
// (RegDeleteValueW; its 2 for no value is the removal wanted, so 0), the
// destructor (RegCloseKey). Codes are the calls' statuses.
// ReadAutostartEntry: RegGetValueW as REG_SZ; the program is the text inside
// the quotes that open the value and the arguments what follows them, read
// as the C runtime reads a command line, or the program is the whole value
// when it is bare (as another tool may have written it: a bare path may hold
// blanks, so nothing in it is taken for arguments).
// AutostartEntrySwitchedOff: always false; Task Manager's switch is not read.
#include "platform/autostart_entry.h"

#include <windows.h>

#include "platform/win32/utf16.h"

namespace {
constexpr const wchar_t* runKeyPath = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const wchar_t* valueName = L"VireloTool";

// One argument as the C runtime splits a command line: quoted where it is
// empty or holds a blank, a tab or a quote; inside quotes, backslashes before
// a quote (or the closing one) doubled and the quote escaped.
std::wstring CommandLineArgument(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) {
        return argument;
    }
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

// The arguments of a command line after the program, split as the C runtime
// splits them.
std::vector<std::string> CommandLineArguments(std::wstring_view line) {
    std::vector<std::string> arguments;
    size_t i = 0;
    while (true) {
        while (i < line.size() && (line[i] == L' ' || line[i] == L'\t')) ++i;
        if (i == line.size()) return arguments;
        std::wstring argument;
        bool quoted = false;
        for (; i < line.size() && (quoted || (line[i] != L' ' && line[i] != L'\t')); ++i) {
            size_t backslashes = 0;
            while (i < line.size() && line[i] == L'\\') {
                ++backslashes;
                ++i;
            }
            if (i < line.size() && line[i] == L'"') {
                argument.append(backslashes / 2, L'\\');
                if (backslashes % 2 == 1) {
                    argument += L'"';
                } else if (quoted && i + 1 < line.size() && line[i + 1] == L'"') {
                    argument += L'"';  // "" inside quotes: a quote
                    ++i;
                } else {
                    quoted = !quoted;
                }
            } else {
                argument.append(backslashes, L'\\');
                if (i == line.size()) break;
                if (!quoted && (line[i] == L' ' || line[i] == L'\t')) break;
                argument += line[i];
            }
        }
        arguments.push_back(Utf8FromWideText(argument));
    }
}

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

uint32_t AutostartEntry::Write(const AutostartCommand& command) {
    if (!place) return ERROR_INVALID_HANDLE;
    std::wstring line = L"\"" + Utf16FromUtf8(command.program) + L"\"";
    for (const std::string& argument : command.arguments) {
        line += L' ' + CommandLineArgument(Utf16FromUtf8(argument));
    }
    const auto size = static_cast<DWORD>((line.size() + 1) * sizeof(wchar_t));
    return static_cast<uint32_t>(RegSetValueExW(place->key, valueName, 0, REG_SZ,
                                                reinterpret_cast<const BYTE*>(line.c_str()), size));
}

uint32_t AutostartEntry::Remove() {
    if (!place) return ERROR_INVALID_HANDLE;
    const LSTATUS deleted = RegDeleteValueW(place->key, valueName);
    return deleted == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : static_cast<uint32_t>(deleted);
}

std::optional<AutostartCommand> ReadAutostartEntry() {
    WCHAR stored[32768] = {};
    DWORD size = sizeof(stored);
    if (RegGetValueW(HKEY_CURRENT_USER, runKeyPath, valueName, RRF_RT_REG_SZ, nullptr, stored,
                     &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    const std::wstring_view line(stored);
    if (!line.empty() && line.front() == L'"') {
        const size_t closing = line.find(L'"', 1);
        if (closing != std::wstring_view::npos) {
            return AutostartCommand{Utf8FromWideText(line.substr(1, closing - 1)),
                                    CommandLineArguments(line.substr(closing + 1))};
        }
    }
    return AutostartCommand{Utf8FromWideText(line), {}};
}

bool AutostartEntrySwitchedOff() {
    return false;
}

std::string AutostartEntryLocation() {
    return "HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\\VireloTool";
}
