// The executable's path and the working directory over POSIX; see
// platform/executable_file.h.
//
// Provides: ReadExecutablePath (readlink of /proc/self/exe; a byte sequence
// that is not UTF-8 becomes U+FFFD, as the program's paths are UTF-8 text, so
// such a path then names no file), RemoveLastPathElement (on '/' paths; a
// path without a separator becomes empty; never fails), SetWorkingDirectory
// (chdir).
#include "platform/executable_file.h"

#include <cerrno>
#include <climits>
#include <vector>

#include <unistd.h>

#include "platform/linux/utf8_text.h"

bool ReadExecutablePath(std::string& path, uint32_t& error) {
    path.clear();
    std::vector<char> buffer(PATH_MAX + 1);
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length <= 0) {
        error = length < 0 ? static_cast<uint32_t>(errno) : static_cast<uint32_t>(ENOENT);
        return false;
    }
    path = ValidUtf8(std::string_view(buffer.data(), static_cast<size_t>(length)));
    return true;
}

int32_t RemoveLastPathElement(std::string& path) {
    // The root ("/") is never removed; nothing before it can be.
    const size_t rootLength = !path.empty() && path[0] == '/' ? 1 : 0;
    size_t end = path.size();
    while (end > rootLength && path[end - 1] != '/') --end;
    // end now stands just after the last separator (or at the root's end).
    size_t cut = end;
    if (cut > rootLength) --cut;  // drop the separator itself, unless it is the root
    if (cut == path.size()) return 1;
    path.resize(cut);
    return 0;
}

bool SetWorkingDirectory(const std::string& folder) {
    return chdir(folder.c_str()) == 0;
}
