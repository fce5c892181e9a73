// Where the running executable lies, and the working directory. Paths are
// UTF-8 text in this platform's own form: '\' and drive roots on Windows, '/'
// elsewhere.
//
// Windows: GetModuleFileNameW, PathCchRemoveFileSpec and _wchdir, on the
// paths' UTF-16 form. Linux: /proc/self/exe, '/' paths and chdir.
// Any thread; no state. Cannot: spell a path that is not UTF-8 (Linux gives
// U+FFFD for each invalid sequence, and such a path names no file), nor name
// an executable whose file is gone (Linux then gives the old path with
// " (deleted)" after it).
#pragma once

#include <cstdint>
#include <string>

// Between a directory and a file name in a path.
#ifdef _WIN32
constexpr char pathSeparator = '\\';
#else
constexpr char pathSeparator = '/';
#endif

// The running executable's full path. False on failure, with path empty and
// error set to the system's code (GetLastError on Windows, errno on Linux).
bool ReadExecutablePath(std::string& path, uint32_t& error);

// Removes the last element of path and the separator in front of it; a root
// keeps its separator ("C:\prog.exe" gives "C:\", "/prog" gives "/").
// 0 when something was removed, 1 when nothing was left to remove, and on
// failure a negative result code (Windows only), path then unchanged.
int32_t RemoveLastPathElement(std::string& path);

// Makes folder the working directory; false when it cannot.
bool SetWorkingDirectory(const std::string& folder);
