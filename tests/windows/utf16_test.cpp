// The Windows layer's UTF-16 ⇄ UTF-8 conversions, through the system's own
// calls, as ids, names and paths pass them.
#include "platform/win32/utf16.h"

#include <gtest/gtest.h>

namespace {

struct TextCase {
    const char* what;
    std::wstring wide;
    std::string utf8;
};

class Utf8FromWideTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(Utf8FromWideTextTest, Converts) {
    const TextCase& c = GetParam();
    const std::string out = Utf8FromWideText(c.wide);
    EXPECT_EQ(out, c.utf8) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Utf8FromWideTextTest,
    testing::Values(TextCase{"empty", L"", ""},
                    TextCase{"e acute", std::wstring(1, wchar_t(0xE9)), "\xC3\xA9"},
                    TextCase{"outside the BMP", std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)},
                             "\xF0\x9F\x98\x80"},
                    TextCase{"unpaired surrogate", std::wstring{L'a', wchar_t(0xD800), L'b'},
                             "a\xEF\xBF\xBD"
                             "b"},
                    TextCase{"icon glyph", std::wstring(1, wchar_t(0xEE04)), "\xEE\xB8\x84"}));

// What goes to the system comes back unchanged; invalid UTF-8 becomes U+FFFD.
TEST(Utf16FromUtf8Test, RoundTripsAndReplacesInvalidBytes) {
    const std::string text = "C:\\Users\\J\xC3\xB6rg\\\xE4\xB8\xAD\xF0\x9F\x98\x80";
    EXPECT_EQ(Utf8FromWideText(Utf16FromUtf8(text)), text);
    EXPECT_EQ(Utf16FromUtf8("a\xFF"
                            "b"),
              (std::wstring{L'a', wchar_t(0xFFFD), L'b'}));
}

}  // namespace
