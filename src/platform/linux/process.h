// Process and path operations, Linux implementation.
//
// Provides: GetModuleFileNameW (from /proc/self/exe), PathCchRemoveFileSpec
// (on '/' paths, with the root keeping its separator), WideCharToMultiByte
// (CP_UTF8 only; wide text holds one code point per wchar_t, and anything that
// is not a Unicode scalar value, lone surrogates included, becomes U+FFFD),
// _wchdir, GetModuleHandleW.
// Does not provide: code pages other than CP_UTF8, a default character.
#pragma once

#include "platform/linux/win_types.h"

constexpr UINT CP_UTF8 = 65001;

DWORD GetModuleFileNameW(HMODULE module, LPWSTR filename, DWORD size);
HRESULT PathCchRemoveFileSpec(PWSTR path, size_t size);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWCH wideText, int wideCount,
                        LPSTR multiByteText, int multiByteCount, LPCCH defaultChar,
                        LPBOOL usedDefaultChar);
int _wchdir(const wchar_t* directory);
HMODULE GetModuleHandleW(LPCWSTR moduleName);
DWORD GetCurrentThreadId();

// Our own helper for the layer's implementations: UTF-8 to wide text, with
// invalid sequences turned into U+FFFD (the inverse of the CP_UTF8 rule above).
#include <string>
std::wstring WideFromUtf8(const std::string& text);
std::string Utf8FromWide(const std::wstring& text);
