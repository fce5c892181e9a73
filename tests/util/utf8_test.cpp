/*
 * Converts wide text to UTF-8 and compares the bytes, covering empty, malformed and NUL-containing
 * input.
 */
#include "util/utf8.h"

#include <gtest/gtest.h>

namespace {

// Wide text with a character outside the BMP, in this platform's form.
std::wstring NonBmp() {
    // With 16-bit units U+1F600 needs a surrogate pair: 0xF600 remains after subtracting 0x10000,
    // giving 0xD800 + 0x3D and 0xDC00 + 0x200.
    if constexpr (sizeof(wchar_t) == 2)
        return std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)};
    else
        return std::wstring{wchar_t(0x1F600)};
}

struct Utf8Case {
    const char* what;
    std::wstring wide;
    std::string utf8;
};

class ToUtf8Test : public testing::TestWithParam<Utf8Case> {};

TEST_P(ToUtf8Test, Converts) {
    const Utf8Case& c = GetParam();
    const std::string out = ToUtf8(c.wide);
    EXPECT_EQ(out, c.utf8) << c.what;
    EXPECT_EQ(out.size(), c.utf8.size()) << c.what;
}

// A lone surrogate becomes U+FFFD. The explicit length 5 keeps the NUL in the input, and the split
// literal stops "b" being read as a hex digit.
INSTANTIATE_TEST_SUITE_P(
    Texts, ToUtf8Test,
    testing::Values(Utf8Case{"empty", L"", ""},
                    Utf8Case{"e acute", std::wstring(1, wchar_t(0xE9)), "\xC3\xA9"},
                    Utf8Case{"outside the BMP", NonBmp(), "\xF0\x9F\x98\x80"},
                    Utf8Case{"unpaired surrogate", std::wstring{L'a', wchar_t(0xD800), L'b'},
                             "a\xEF\xBF\xBD"
                             "b"},
                    Utf8Case{"embedded NUL ends the text", std::wstring(L"ab\0cd", 5), "ab"},
                    Utf8Case{"icon glyph", std::wstring(1, wchar_t(0xEE04)), "\xEE\xB8\x84"}));

}  // namespace
