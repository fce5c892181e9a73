#include "ui/shown_name.h"

#include <algorithm>

#include "platform/endpoint_system_name.h"

namespace {

// The code point at text[i] and its length in bytes; length 1 and no code
// point for a byte that does not start a well-formed sequence.
bool Decode(const std::string& text, size_t i, char32_t* c, size_t* length) {
    const auto byte = static_cast<unsigned char>(text[i]);
    *length = 1;
    if (byte < 0x80) {
        *c = byte;
        return true;
    }
    const size_t n = (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > text.size()) return false;
    char32_t value = byte & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) return false;
        value = (value << 6) | (next & 0x3F);
    }
    *c = value;
    *length = n;
    return true;
}

// Line and paragraph separators break lines as a line end does.
bool IsControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

bool IsBlank(char32_t c) {
    struct Range {
        char32_t first, last;
    };
    // White space and the characters Unicode draws with nothing (default
    // ignorable), with the blank Braille pattern and the Hangul fillers.
    static constexpr Range blanks[] = {
        {0x20, 0x20},       {0xA0, 0xA0},       {0xAD, 0xAD},     {0x34F, 0x34F},
        {0x61C, 0x61C},     {0x115F, 0x1160},   {0x1680, 0x1680}, {0x17B4, 0x17B5},
        {0x180B, 0x180F},   {0x2000, 0x200F},   {0x202A, 0x202F}, {0x205F, 0x206F},
        {0x2800, 0x2800},   {0x3000, 0x3000},   {0x3164, 0x3164}, {0xFE00, 0xFE0F},
        {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0},   {0xFFF0, 0xFFF8}, {0x1BCA0, 0x1BCA3},
        {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
    };
    return std::any_of(std::begin(blanks), std::end(blanks),
                       [c](const Range& r) { return c >= r.first && c <= r.last; });
}

}  // namespace

std::string OneLine(const std::string& text) {
    // Most names hold no byte a control character can start with.
    if (std::none_of(text.begin(), text.end(), [](char byte) {
            const auto b = static_cast<unsigned char>(byte);
            return b < 0x20 || b == 0x7F || b == 0xC2 || b == 0xE2;
        })) {
        return text;
    }
    std::string line;
    line.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t c = 0;
        size_t length = 1;
        const bool decoded = Decode(text, i, &c, &length);
        if (decoded && IsControl(c)) {
            line += ' ';
        } else {
            line.append(text, i, length);
        }
        i += length;
    }
    return line;
}

bool ShowsNothing(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        char32_t c = 0;
        size_t length = 1;
        if (!Decode(text, i, &c, &length)) return false;  // drawn as U+FFFD
        if (!IsControl(c) && !IsBlank(c)) return false;
        i += length;
    }
    return true;
}

std::string ShownName(const AudioDevice& device) {
    std::string name = OneLine(device.name);
    if (!ShowsNothing(name)) return name;
    std::string system = OneLine(EndpointSystemName(device.id));
    return system.empty() ? name : system;
}

bool IsAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
}
