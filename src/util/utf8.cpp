/*
 * Cuts the text at its first NUL before the platform layer converts it.
 */
#include "util/utf8.h"

#include <string_view>

#include "platform/wide_text.h"

std::string ToUtf8(const std::wstring& text) {
    const std::wstring_view untilNul(text.c_str());
    if (untilNul.empty()) return {};
    return Utf8FromWideText(untilNul);
}
