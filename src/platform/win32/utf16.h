// UTF-16 and UTF-8 for the Windows layer's files: the system's calls take and
// give UTF-16, the program's paths, ids and names are UTF-8. What is no
// Unicode scalar value (an unpaired surrogate, invalid UTF-8) becomes U+FFFD;
// a NUL is converted like any other character. Any thread; no state.
#pragma once

#include <string>
#include <string_view>

// Empty when the conversion fails (text too long for an int count).
std::string Utf8FromWideText(std::wstring_view text);
std::wstring Utf16FromUtf8(std::string_view text);
