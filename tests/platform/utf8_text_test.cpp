// System text (a path read from the kernel) as the program's UTF-8.
#include "platform/linux/utf8_text.h"

#include <gtest/gtest.h>

namespace {

struct TextCase {
    const char* what;
    std::string in;
    std::string out;
};

class ValidUtf8Test : public testing::TestWithParam<TextCase> {};

// Replacement goes byte by byte: a bad sequence yields one mark for each of its bytes, not one for
// the whole.
TEST_P(ValidUtf8Test, KeepsUtf8AndReplacesTheRest) {
    EXPECT_EQ(ValidUtf8(GetParam().in), GetParam().out) << GetParam().what;
}

// U+FFFD, the replacement character, as its three UTF-8 bytes.
const std::string fffd = "\xEF\xBF\xBD";

// The cut-off case holds the first two bytes of a three-byte character and so expects two marks,
// while the surrogate's three bytes expect three.
INSTANTIATE_TEST_SUITE_P(
    Texts, ValidUtf8Test,
    testing::Values(TextCase{"empty", "", ""},
                    TextCase{"every length", "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80",
                             "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"},
                    TextCase{"a Latin-1 byte", "J\xF6rg", "J" + fffd + "rg"},
                    TextCase{"cut short at the end", "ab\xE4\xB8", "ab" + fffd + fffd},
                    TextCase{"overlong slash", "\xC0\xAF", fffd + fffd},
                    TextCase{"surrogate", "\xED\xA0\x80", fffd + fffd + fffd},
                    TextCase{"beyond U+10FFFF", "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd}));

}  // namespace
