// The executable's path and the working directory over Win32; see
// platform/executable_file.h.
//
// Provides: ReadExecutablePath (GetModuleFileNameW for the executable itself,
// into a buffer of 32767 characters, the longest path there can be),
// RemoveLastPathElement (PathCchRemoveFileSpec, given the path's length as
// its buffer size; its HRESULT is the result), SetWorkingDirectory (_wchdir).
// Cannot: keep an unpaired surrogate of a path, which UTF-8 cannot hold.
#include "platform/executable_file.h"

#include <cwchar>

#include <windows.h>

#include <direct.h>
#include <pathcch.h>

#include "platform/win32/utf16.h"

namespace {
constexpr DWORD pathBufferSize = 32767;
}

bool ReadExecutablePath(std::string& path, uint32_t& error) {
    path.clear();
    std::wstring buffer(pathBufferSize, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), pathBufferSize);
    if (length == 0) {
        error = GetLastError();
        return false;
    }
    buffer.resize(std::wcslen(buffer.c_str()));
    path = Utf8FromWideText(buffer);
    if (path.empty()) {
        error = GetLastError();
        return false;
    }
    return true;
}

int32_t RemoveLastPathElement(std::string& path) {
    std::wstring wide = Utf16FromUtf8(path);
    const HRESULT result = PathCchRemoveFileSpec(wide.data(), wide.size());
    if (FAILED(result)) return result;
    wide.resize(std::wcslen(wide.c_str()));
    path = Utf8FromWideText(wide);
    return result;
}

bool SetWorkingDirectory(const std::string& folder) {
    return _wchdir(Utf16FromUtf8(folder).c_str()) == 0;
}
