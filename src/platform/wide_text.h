// The system's wide text, as the audio service gives endpoint names and ids
// in it, converted to UTF-8: UTF-16 on Windows (WideCharToMultiByte), one
// code point per wchar_t on Linux. What is no Unicode scalar value, an
// unpaired surrogate included, becomes U+FFFD. A NUL is converted like any
// other character. Any thread; no state.
#pragma once

#include <string>
#include <string_view>

// Empty when the conversion fails (Windows: text too long for an int count).
std::string Utf8FromWideText(std::wstring_view text);
