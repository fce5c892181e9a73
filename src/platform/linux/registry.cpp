// Registry operations over XDG autostart; see registry.h for the one key.
//
// Provides:
// - RegCreateKeyW(HKEY_CURRENT_USER, "SOFTWARE\Microsoft\Windows\CurrentVersion\Run")
//   (case-insensitive, as registry paths are): a handle for the autostart
//   folder, $XDG_CONFIG_HOME/autostart or ~/.config/autostart, created with
//   mode 0700 where missing. Any other key: ERROR_ACCESS_DENIED, nothing made.
// - RegSetValueExW(key, name, 0, REG_SZ, command line): "<name>.desktop" in
//   that folder, replaced atomically (temporary file, fsync, rename). The
//   command line is one program path, in double quotes or bare without blanks;
//   the entry's Exec= runs exactly that path, with no arguments.
// - RegGetValueW(HKEY_CURRENT_USER, the Run key, name, RRF_RT_REG_SZ, ...):
//   REG_SZ, the entry's program as a quoted command line ("<path>"), with its
//   terminator; ERROR_MORE_DATA and the size needed when the buffer is short.
//   ERROR_FILE_NOT_FOUND without an entry, and for a Hidden=true one, which
//   the XDG rules count as deleted. Of an entry written elsewhere, the first
//   word of its Exec=. Creates nothing.
// - RegDeleteValueW: removes "<name>.desktop"; ERROR_FILE_NOT_FOUND when absent.
// - RegCloseKey: releases the handle.
// Cannot store: other value types (ERROR_NOT_SUPPORTED); command lines with
// arguments or unbalanced quotes (ERROR_INVALID_PARAMETER); value names that
// are no plain file name, and paths that are relative, hold control
// characters other than a tab, lone surrogates or '%' (ERROR_INVALID_NAME).
// '%' is left out because the common launchers load no entry whose program
// path needs the "%%" escape.
#include "platform/linux/registry.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include <unistd.h>

#include "platform/linux/files.h"
#include "platform/linux/process.h"

namespace {

constexpr std::wstring_view runKeyPath = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

// An open Run key: the autostart folder it stands for.
struct RunKey {
    std::string folder;
};

std::mutex keysMutex;
std::set<RunKey*> openKeys;

bool EqualsIgnoringAsciiCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    auto lower = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c; };
    for (size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

RunKey* FindKey(HKEY key) {
    std::lock_guard<std::mutex> guard(keysMutex);
    auto* runKey = reinterpret_cast<RunKey*>(key);
    return openKeys.count(runKey) != 0 ? runKey : nullptr;
}

// A value name becomes a file name: nothing that leaves the folder, hides the
// file or breaks a line.
bool IsFileName(std::wstring_view name) {
    if (name.empty() || name[0] == L'.') return false;
    for (wchar_t c : name) {
        if (c == L'/' || c < 0x20 || c == 0x7F || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
            return false;
    }
    return true;
}

std::string EntryPath(const RunKey& key, LPCWSTR valueName) {
    return key.folder + "/" + Utf8FromWide(valueName) + ".desktop";
}

// The program path of a command line: everything between an opening quote
// and a closing one at the end (blanks after it allowed), or a bare path
// without blanks. Windows paths hold no '"', Linux ones may, so the outer pair
// delimits the path whatever lies inside. Anything else carries arguments or
// is ambiguous. Empty on failure.
std::wstring ProgramOf(std::wstring_view commandLine) {
    while (!commandLine.empty() && commandLine.back() == L' ') commandLine.remove_suffix(1);
    if (!commandLine.empty() && commandLine.front() == L'"') {
        if (commandLine.size() < 2 || commandLine.back() != L'"') return {};
        return std::wstring(commandLine.substr(1, commandLine.size() - 2));
    }
    if (commandLine.find_first_of(L" \t\"") != std::wstring_view::npos) return {};
    return std::wstring(commandLine);
}

bool CanBeExpressed(std::wstring_view program) {
    if (program.empty() || program[0] != L'/') return false;
    for (wchar_t c : program) {
        if ((c < 0x20 && c != L'\t') || c == 0x7F || c == L'%') return false;
        if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return false;
    }
    return true;
}

// A string value of the key-file format: backslash and tab escaped, and a
// leading blank, which readers would strip.
std::string KeyFileString(const std::string& text) {
    std::string value;
    for (char c : text) {
        if (c == '\\') {
            value += "\\\\";
        } else if (c == '\t') {
            value += "\\t";
        } else if (c == ' ' && value.empty()) {
            value += "\\s";
        } else {
            value += c;
        }
    }
    return value;
}

// Exec= for one program: the path as a quoted argument, with \ before " ` $
// and \; string escaping then doubles every backslash again.
std::string ExecValue(const std::string& program) {
    std::string quoted = "\"";
    for (char c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    return KeyFileString(quoted);
}

std::string DesktopEntry(const std::string& name, const std::string& program) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" +
           KeyFileString(name) +
           "\n"
           "Exec=" +
           ExecValue(program) +
           "\n"
           "X-GNOME-Autostart-enabled=true\n";
}

// Undoes KeyFileString: \s \n \t \r \\ in a string value.
std::string KeyFileText(const std::string& value) {
    std::string text;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            text += value[i];
            continue;
        }
        const char escaped = value[++i];
        text += escaped == 's'   ? ' '
                : escaped == 'n' ? '\n'
                : escaped == 't' ? '\t'
                : escaped == 'r' ? '\r'
                                 : escaped;
    }
    return text;
}

// The program an Exec= value runs: its first word, quoted (with \" \` \$
// \\ escaped) or bare.
std::string ExecProgram(const std::string& exec) {
    std::string program;
    if (exec.empty() || exec[0] != '"') return exec.substr(0, exec.find(' '));
    for (size_t i = 1; i < exec.size() && exec[i] != '"'; ++i) {
        if (exec[i] == '\\' && i + 1 < exec.size()) ++i;
        program += exec[i];
    }
    return program;
}

// The program of a desktop entry, empty when it has none or is hidden.
std::string EntryProgram(const std::string& path) {
    std::ifstream in(path);
    std::string line, program;
    bool inMainGroup = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '[') inMainGroup = line == "[Desktop Entry]";
        if (!inMainGroup) continue;
        if (line.rfind("Hidden=true", 0) == 0) return {};
        if (line.rfind("Exec=", 0) == 0) program = ExecProgram(KeyFileText(line.substr(5)));
    }
    return program;
}

}  // namespace

LSTATUS RegCreateKeyW(HKEY key, LPCWSTR subKey, HKEY* result) {
    if (result == nullptr) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    if (key != HKEY_CURRENT_USER || subKey == nullptr ||
        !EqualsIgnoringAsciiCase(subKey, runKeyPath)) {
        return ERROR_ACCESS_DENIED;
    }
    const std::string configHome = XdgConfigHome();
    if (configHome.empty()) return ERROR_PATH_NOT_FOUND;
    auto runKey = std::make_unique<RunKey>();
    runKey->folder = configHome + "/autostart";
    if (const int error = MakeFolders(runKey->folder); error != 0) {
        return static_cast<LSTATUS>(Win32ErrorFromErrno(error));
    }
    std::lock_guard<std::mutex> guard(keysMutex);
    openKeys.insert(runKey.get());
    *result = reinterpret_cast<HKEY>(runKey.release());
    return ERROR_SUCCESS;
}

LSTATUS RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD, DWORD type, const BYTE* data,
                       DWORD dataSize) {
    RunKey* runKey = FindKey(key);
    if (runKey == nullptr) return ERROR_INVALID_HANDLE;
    if (valueName == nullptr || !IsFileName(valueName)) return ERROR_INVALID_NAME;
    if (type != REG_SZ) return ERROR_NOT_SUPPORTED;
    if ((data == nullptr && dataSize != 0) || dataSize % sizeof(WCHAR) != 0) {
        return ERROR_INVALID_PARAMETER;
    }
    // The stored text ends at its terminator, or at the data's end without one.
    const auto* text = reinterpret_cast<const WCHAR*>(data);
    std::wstring_view commandLine(text, dataSize / sizeof(WCHAR));
    commandLine = commandLine.substr(0, commandLine.find(L'\0'));

    const std::wstring program = ProgramOf(commandLine);
    if (program.empty()) return ERROR_INVALID_PARAMETER;
    if (!CanBeExpressed(program)) return ERROR_INVALID_NAME;

    const std::string entry = DesktopEntry(Utf8FromWide(valueName), Utf8FromWide(program));
    const int error = WriteAtomically(runKey->folder, EntryPath(*runKey, valueName), entry, 0644);
    return static_cast<LSTATUS>(Win32ErrorFromErrno(error));
}

LSTATUS RegGetValueW(HKEY key, LPCWSTR subKey, LPCWSTR valueName, DWORD flags, LPDWORD type,
                     PVOID data, LPDWORD dataSize) {
    if (key != HKEY_CURRENT_USER || subKey == nullptr ||
        !EqualsIgnoringAsciiCase(subKey, runKeyPath)) {
        return ERROR_FILE_NOT_FOUND;
    }
    if ((flags & RRF_RT_REG_SZ) == 0) return ERROR_UNSUPPORTED_TYPE;
    if (data != nullptr && dataSize == nullptr) return ERROR_INVALID_PARAMETER;
    if (valueName == nullptr || !IsFileName(valueName)) return ERROR_FILE_NOT_FOUND;
    const std::string configHome = XdgConfigHome();
    if (configHome.empty()) return ERROR_FILE_NOT_FOUND;
    const std::string program =
        EntryProgram(configHome + "/autostart/" + Utf8FromWide(valueName) + ".desktop");
    if (program.empty()) return ERROR_FILE_NOT_FOUND;
    const std::wstring commandLine = L"\"" + WideFromUtf8(program) + L"\"";
    const auto needed = static_cast<DWORD>((commandLine.size() + 1) * sizeof(WCHAR));
    if (type != nullptr) *type = REG_SZ;
    if (dataSize == nullptr) return ERROR_SUCCESS;
    const DWORD room = *dataSize;
    *dataSize = needed;
    if (data == nullptr) return ERROR_SUCCESS;
    if (room < needed) return ERROR_MORE_DATA;
    std::memcpy(data, commandLine.c_str(), needed);
    return ERROR_SUCCESS;
}

LSTATUS RegDeleteValueW(HKEY key, LPCWSTR valueName) {
    RunKey* runKey = FindKey(key);
    if (runKey == nullptr) return ERROR_INVALID_HANDLE;
    if (valueName == nullptr || !IsFileName(valueName)) return ERROR_FILE_NOT_FOUND;
    if (unlink(EntryPath(*runKey, valueName).c_str()) != 0) {
        return static_cast<LSTATUS>(Win32ErrorFromErrno(errno));
    }
    return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY key) {
    if (key == HKEY_CURRENT_USER) return ERROR_SUCCESS;  // predefined keys stay open
    std::lock_guard<std::mutex> guard(keysMutex);
    auto* runKey = reinterpret_cast<RunKey*>(key);
    if (openKeys.erase(runKey) == 0) return ERROR_INVALID_HANDLE;
    delete runKey;
    return ERROR_SUCCESS;
}
