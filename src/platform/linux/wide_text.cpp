// Wide text to UTF-8 on Linux, where a wchar_t holds one code point; see
// platform/wide_text.h.
#include "platform/wide_text.h"

#include "platform/linux/process.h"

std::string Utf8FromWideText(std::wstring_view text) {
    return Utf8FromWide(std::wstring(text));
}
