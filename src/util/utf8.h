#pragma once

#include <string>

// Wide (UTF-16 on Windows) text to UTF-8; an unpaired surrogate becomes U+FFFD,
// and the text ends at its first NUL. Empty when the conversion fails.
std::string ToUtf8(const std::wstring& text);
