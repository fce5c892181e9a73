// UTF-8 to UTF-16 for the Windows layer's files, whose calls take UTF-16
// while the program's paths and texts are UTF-8; the other way is
// Utf8FromWideText (platform/wide_text.h).
#pragma once

#include <string>
#include <string_view>

#include "platform/wide_text.h"

// Invalid UTF-8 becomes U+FFFD; empty when the conversion fails.
std::wstring Utf16FromUtf8(std::string_view text);
