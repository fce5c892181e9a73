// The full path of another process's executable, for its name and its icon.
#pragma once

#include <cstdint>
#include <string>

// Empty when the process is gone or may not be asked (0 is no process).
std::wstring ProcessExecutable(uint32_t processId);
