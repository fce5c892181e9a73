#pragma once

#include <cstdint>
#include <string>

// The running executable's full path (UTF-8); its length on success, negative
// on failure (after printing "Failed to get executable name: ", out empty).
int32_t GetExecutablePath(std::string& out);
// Its directory: 0 when the file name was removed, 1 when nothing was left to
// remove, negative on failure (out then keeps what it held).
int32_t GetExecutableDirectory(std::string& out);
