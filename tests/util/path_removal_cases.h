// Path cases in this platform's own form (drive roots on Windows, '/' elsewhere).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RemoveCase {
    std::string path;
    int32_t result;  // 0 removed, 1 nothing left to remove
    std::string after;
};

std::vector<RemoveCase> PathRemovalCases();
