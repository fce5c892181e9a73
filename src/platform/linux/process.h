// Process operations, Linux implementation.
//
// Provides: GetModuleHandleW (the executable itself, whose resources are
// linked in), GetCurrentThreadId, and the calling thread's last error.
#pragma once

#include "platform/linux/win_types.h"

HMODULE GetModuleHandleW(LPCWSTR moduleName);
DWORD GetCurrentThreadId();

// Our own helpers for the layer's implementations: UTF-8 to wide text, with
// invalid sequences turned into U+FFFD, and back, where wide text holds one
// code point per wchar_t and anything that is not a Unicode scalar value
// (lone surrogates included) becomes U+FFFD.
#include <string>
std::wstring WideFromUtf8(const std::string& text);
std::string Utf8FromWide(const std::wstring& text);
