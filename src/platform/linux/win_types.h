// Windows base types, result codes and error codes, with the widths Windows
// gives them (LONG is 32-bit there, so it is int32_t here, not long).
#pragma once

#include <cstddef>
#include <cstdint>

#define WINAPI
#define STDMETHODCALLTYPE
#define CALLBACK

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = unsigned int;
using UINT32 = uint32_t;
using ULONG = uint32_t;
using LONG = int32_t;
using BOOL = int;
using INT = int;
using HRESULT = int32_t;
using LSTATUS = LONG;
using WCHAR = wchar_t;
using LPWSTR = wchar_t*;
using PWSTR = wchar_t*;
using LPCWSTR = const wchar_t*;
using PCWSTR = const wchar_t*;
using LPCWCH = const wchar_t*;
using LPSTR = char*;
using LPCSTR = const char*;
using LPCCH = const char*;
using LPBOOL = BOOL*;
using LPDWORD = DWORD*;
using LPVOID = void*;
using PVOID = void*;
using LONG_PTR = intptr_t;
using UINT_PTR = uintptr_t;
using ULONG_PTR = uintptr_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

// Opaque handles, distinct types as in the SDK's STRICT mode.
using HWND = struct HWND__*;
using HINSTANCE = struct HINSTANCE__*;
using HMODULE = HINSTANCE;
using HICON = struct HICON__*;
using HANDLE = void*;
using HHOOK = struct HHOOK__*;
using HKEY = struct HKEY__*;

#ifndef TRUE
// Guarded, so that a definition from a header included earlier stands.
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// The cast matters for unsigned arguments: 0x80004005u would otherwise compare as a large positive
// number and pass for success.
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)

constexpr HRESULT S_OK = 0;
// A success code too: SUCCEEDED accepts it, while a comparison with S_OK does not.
constexpr HRESULT S_FALSE = 1;
// The failure codes have the top bit set and exceed the int32_t range, so the cast turns them
// negative; this one is -2147467263.
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
// The same value as HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED).
constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005u);
// Not what ERROR_NOT_ENOUGH_MEMORY converts to: that gives 0x80070008, so a check for one misses
// the other.
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
// 0x490 is 1168, so this equals HRESULT_FROM_WIN32(ERROR_NOT_FOUND).
constexpr HRESULT E_NOTFOUND = static_cast<HRESULT>(0x80070490u);

// Keeps the low 16 bits and sets the failure bit and the Win32 facility: 2 becomes 0x80070002,
// while 0 stays S_OK. Pass plain Win32 codes only, as the upper half of the argument is lost.
constexpr HRESULT HRESULT_FROM_WIN32(DWORD code) {
    return code == 0 ? 0 : static_cast<HRESULT>((code & 0x0000FFFFu) | 0x80070000u);
}

// Win32 error codes (GetLastError, registry statuses).
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_INVALID_FUNCTION = 1;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
// On Windows, a directory on the way is missing, whereas ERROR_FILE_NOT_FOUND means the last name
// is.
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_WRITE_FAULT = 29;
constexpr DWORD ERROR_READ_FAULT = 30;
constexpr DWORD ERROR_NOT_SUPPORTED = 50;
constexpr DWORD ERROR_FILE_EXISTS = 80;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_DISK_FULL = 112;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
// Windows registry calls report a buffer that is too small with this code, where many other calls
// use ERROR_INSUFFICIENT_BUFFER.
constexpr DWORD ERROR_MORE_DATA = 234;
constexpr DWORD ERROR_UNSUPPORTED_TYPE = 1630;
constexpr DWORD ERROR_INVALID_NAME = 123;
constexpr DWORD ERROR_DIR_NOT_EMPTY = 145;
// Distinct from ERROR_FILE_EXISTS, so code that tolerates an existing target may have to test for
// both.
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
constexpr DWORD ERROR_DIRECTORY = 267;
constexpr DWORD ERROR_NO_UNICODE_TRANSLATION = 1113;
constexpr DWORD ERROR_NOT_FOUND = 1168;
constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;
constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr DWORD ERROR_INVALID_HOOK_HANDLE = 1404;
constexpr DWORD ERROR_CANTOPEN = 1011;
constexpr DWORD ERROR_CANTWRITE = 1013;
constexpr DWORD ERROR_BADKEY = 1010;

// The calling thread's last error, as the layer's functions leave it.
DWORD GetLastError();
void SetLastError(DWORD code);

// Maps an errno value onto the Win32 code a failure line would show.
DWORD Win32ErrorFromErrno(int err);
