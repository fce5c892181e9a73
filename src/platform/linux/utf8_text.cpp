/*
 * Copies text from front to back, checking each position for a complete, valid UTF-8 sequence and
 * putting U+FFFD where there is none.
 */
#include "platform/linux/utf8_text.h"

#include <cstdint>

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

bool IsScalarValue(uint32_t c) {
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// The length of the valid sequence at text[i], or 0 when none starts there.
size_t ValidSequenceAt(std::string_view text, size_t i) {
    const auto b = static_cast<unsigned char>(text[i]);
    uint32_t c;
    size_t length;
    if (b < 0x80) return 1;
    if ((b & 0xE0) == 0xC0) {
        c = b & 0x1F;
        length = 2;
    } else if ((b & 0xF0) == 0xE0) {
        c = b & 0x0F;
        length = 3;
    } else if ((b & 0xF8) == 0xF0) {
        c = b & 0x07;
        length = 4;
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) return 0;
        c = (c << 6) | (next & 0x3F);
    }
    // Overlong forms and non-scalar values are as invalid as broken ones.
    static const uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    // The table is indexed by length. For example, C0 80 decodes to 0, below the 0x80 that two
    // bytes must reach, so it is refused.
    return c < minimum[length] || !IsScalarValue(c) ? 0 : length;
}

}  // namespace

std::string ValidUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const size_t length = ValidSequenceAt(text, i);
        if (length == 0) {
            out += replacement;
            // Only one byte is skipped, so a valid character right after a broken lead byte
            // survives: E2 41 becomes U+FFFD and "A".
            ++i;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}
