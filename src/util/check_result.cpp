/*
 * Sends both forms of the check through one printer, so every failure line has the same format.
 */
#include "util/check_result.h"

#include <cstdio>

void PrintFailureLine(std::string_view message, uint32_t code) {
    std::printf("%.*s%x\n", static_cast<int>(message.size()), message.data(),
                static_cast<unsigned>(code));
    std::fflush(stdout);
}

bool CheckResult(int32_t result, std::string_view message) {
    if (result >= 0) return false;
    // The cast keeps the bits, so -1 prints as ffffffff.
    PrintFailureLine(message, static_cast<uint32_t>(result));
    return true;
}

bool CheckResult(int32_t result, std::ostringstream&& message) {
    return CheckResult(result, std::string_view(message.str()));
}
