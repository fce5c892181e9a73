// Where the current user's autostart registration is kept, in words for a
// failure line: the Run value's full name on Windows, the desktop entry's
// path on Linux (the file registry.cpp writes for the value).
#pragma once

#include <string>

std::string AutostartEntryLocation(const wchar_t* valueName);
