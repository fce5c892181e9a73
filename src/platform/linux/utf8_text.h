// Text from the system (a path, say) as the program's UTF-8: a byte sequence
// that is not UTF-8 (broken, overlong, a surrogate or beyond U+10FFFF) becomes
// U+FFFD, one for each byte that starts no valid sequence.
#pragma once

#include <string>
#include <string_view>

std::string ValidUtf8(std::string_view text);
