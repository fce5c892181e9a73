// The settings folder and file operations over Win32.
//
// Provides: UserConfigFolder (%APPDATA%\Oviquel; the Roaming AppData known
// folder when the variable is unset), CanWriteInFolder (a probe file created
// and deleted on close), IsFile, ReadTextFile (CR LF read as "\n"),
// ReplaceTextFile ("\n" written as CR LF, as ImGui's text-mode writes do; the
// temporary file "<name>.tmp" in the same folder, FlushFileBuffers,
// MoveFileExW with MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH; a file
// with the read-only attribute is refused), RemoveLeftoverTemporaryFiles
// ("<name>.tmp", and the "ovqXXXX.tmp" of GetTempFileNameW, which earlier
// versions used).
// Reasons are the system's message text for the error code.
#include "platform/config_folder.h"

#include <cwchar>

#include <shlobj.h>
#include <windows.h>

namespace {

std::wstring Wide(const std::string& text) {
    if (text.empty()) return {};
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

std::string Utf8(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size,
                        nullptr, nullptr);
    return text;
}

std::string Reason(DWORD error) {
    wchar_t* message = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<LPWSTR>(&message), 0, nullptr);
    std::wstring text = length > 0 ? std::wstring(message, length) : std::wstring();
    if (message != nullptr) LocalFree(message);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' ||
                             text.back() == L'.')) {
        text.pop_back();
    }
    if (text.empty()) return "error " + std::to_string(error);
    return Utf8(text);
}

std::wstring FolderOf(const std::wstring& path) {
    const size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? L"." : path.substr(0, separator);
}

// Every missing folder on the way; 0 or the error of the first that failed.
DWORD MakeFolders(const std::wstring& folder) {
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 0 : ERROR_DIRECTORY;
    }
    const std::wstring parent = FolderOf(folder);
    if (parent != folder && parent.size() > 2) {
        if (const DWORD error = MakeFolders(parent); error != 0) return error;
    }
    if (CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) {
        return 0;
    }
    return GetLastError();
}

}  // namespace

std::string UserConfigFolder() {
    const wchar_t* appData = _wgetenv(L"APPDATA");
    std::wstring folder = appData != nullptr ? appData : L"";
    if (folder.empty()) {
        wchar_t* known = nullptr;
        if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &known))) {
            folder = known;
        }
        CoTaskMemFree(known);
    }
    if (folder.empty()) return {};
    return Utf8(folder) + "\\Oviquel";
}

bool CanWriteInFolder(const std::string& folder) {
    const std::wstring probe = Wide(folder) + L"\\.oviquel-write-probe";
    const HANDLE file = CreateFileW(
        probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
        FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

bool IsFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

FileRead ReadTextFile(const std::string& path, std::string& text, std::string& reason) {
    text.clear();
    const HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return FileRead::missing;
        reason = Reason(error);
        return FileRead::failed;
    }
    std::string bytes;
    char buffer[4096];
    DWORD n = 0;
    BOOL ok = TRUE;
    while ((ok = ReadFile(file, buffer, sizeof(buffer), &n, nullptr)) && n > 0)
        bytes.append(buffer, n);
    const DWORD error = GetLastError();
    CloseHandle(file);
    if (!ok) {
        reason = Reason(error);
        return FileRead::failed;
    }
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        text += bytes[i];
    }
    return FileRead::read;
}

std::string ReplaceTextFile(const std::string& path, const std::string& text) {
    const std::wstring widePath = Wide(path);
    const std::wstring folder = FolderOf(widePath);
    if (const DWORD error = MakeFolders(folder); error != 0) return Reason(error);
    const DWORD attributes = GetFileAttributesW(widePath.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
        return Reason(ERROR_ACCESS_DENIED);
    }

    const std::wstring temporaryPath = widePath + L".tmp";
    const wchar_t* temporary = temporaryPath.c_str();
    std::string bytes;
    for (char c : text) {
        if (c == '\n') bytes += '\r';
        bytes += c;
    }
    DWORD error = 0;
    const HANDLE file = CreateFileW(temporary, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = GetLastError();
    } else {
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
            written != bytes.size() || !FlushFileBuffers(file)) {
            error = GetLastError();
        }
        CloseHandle(file);
    }
    if (error == 0 && !MoveFileExW(temporary, widePath.c_str(),
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = GetLastError();
    }
    if (error != 0) {
        DeleteFileW(temporary);
        return Reason(error);
    }
    return {};
}

void RemoveLeftoverTemporaryFiles(const std::string& path) {
    const std::wstring widePath = Wide(path);
    DeleteFileW((widePath + L".tmp").c_str());
    const std::wstring folder = FolderOf(widePath);
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((folder + L"\\ovq*.tmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        // GetTempFileNameW's: "ovq", four hexadecimal digits, ".tmp".
        const std::wstring name = found.cFileName;
        bool hexadecimal = name.size() == 11;
        for (size_t i = 3; hexadecimal && i < 7; ++i) hexadecimal = iswxdigit(name[i]) != 0;
        if (hexadecimal) DeleteFileW((folder + L"\\" + name).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}
