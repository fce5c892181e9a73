// UTF-16 and UTF-8 on Windows: WideCharToMultiByte and MultiByteToWideChar
// with CP_UTF8 and flags 0, so that an unpaired surrogate becomes U+FFFD (and
// invalid UTF-8 the same).
#include <climits>

#include <windows.h>

#include "platform/win32/utf16.h"

// Both directions call the system twice, first to measure and then to write into a string of that
// size; a failure in either call gives an empty string, just as empty input does.
std::string Utf8FromWideText(std::wstring_view text) {
    // The system call rejects a count of 0, and a size above INT_MAX would not survive the cast to
    // int.
    if (text.empty() || text.size() > static_cast<size_t>(INT_MAX)) return {};
    const int count = static_cast<int>(text.size());
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), count, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return {};
    std::string utf8(static_cast<size_t>(size), '\0');
    const int written =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), count, utf8.data(), size, nullptr, nullptr);
    if (written <= 0) return {};
    utf8.resize(static_cast<size_t>(written));
    return utf8;
}

std::wstring Utf16FromUtf8(std::string_view text) {
    if (text.empty() || text.size() > static_cast<size_t>(INT_MAX)) return {};
    const int count = static_cast<int>(text.size());
    // Counts UTF-16 units, not characters: the four bytes of U+1F600 give 2, a surrogate pair.
    // With an explicit length no terminator is added to the count.
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), count, nullptr, 0);
    if (size <= 0) return {};
    std::wstring wide(static_cast<size_t>(size), L'\0');
    const int written = MultiByteToWideChar(CP_UTF8, 0, text.data(), count, wide.data(), size);
    if (written <= 0) return {};
    wide.resize(static_cast<size_t>(written));
    return wide;
}
