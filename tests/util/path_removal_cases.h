// Path cases in this platform's own form (drive roots on Windows, '/' elsewhere).
#pragma once

#include <string>
#include <vector>

#include "platform/system.h"

struct RemoveCase {
    std::wstring path;
    HRESULT result;
    std::wstring after;
};

std::vector<RemoveCase> PathRemovalCases();
