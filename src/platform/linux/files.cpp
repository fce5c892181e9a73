// File helpers shared within the Linux layer; see files.h.
#include "platform/linux/files.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// Finds the XDG config home, makes folders, and replaces files so that a reader sees either the
// old text or the new. The two writers differ only in how they name and open the temporary file;
// both then hand its descriptor to WriteAndRename, which closes it whether or not the write
// succeeded. Failures come back as errno values, 0 meaning success.
std::string XdgConfigHome() {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    if (configHome != nullptr && configHome[0] == '/') return configHome;
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
        const passwd* entry = getpwuid(getuid());
        home = entry != nullptr ? entry->pw_dir : nullptr;
    }
    if (home == nullptr) return {};
    return std::string(home) + "/.config";
}

int MakeFolders(const std::string& path) {
    // Starting at 1 skips the leading slash, whose prefix would be empty: "/a/b" makes "/a", then
    // "/a/b" once find returns npos.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return errno;
        if (slash == std::string::npos) break;
    }
    // EEXIST also comes for a plain file of that name, so the end result is checked.
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return errno;
    return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

namespace {

// Writes text into the open fd, then renames temporary over path and makes the
// rename last; on failure temporary is gone.
int WriteAndRename(int fd, const std::string& folder, const std::string& temporary,
                   const std::string& path, const std::string& text, unsigned mode) {
    int error = 0;
    // write may take only part of the text, or be interrupted (EINTR); the loop goes on from what
    // was written.
    for (size_t written = 0; written < text.size() && error == 0;) {
        const ssize_t n = write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno != EINTR) error = errno;
        if (n > 0) written += static_cast<size_t>(n);
    }
    // Set on the descriptor, so the umask does not apply and the mode is in place before the
    // rename.
    if (error == 0 && fchmod(fd, static_cast<mode_t>(mode)) != 0) error = errno;
    if (error == 0 && fsync(fd) != 0) error = errno;
    // Closed even after an error, but the first error is the one kept.
    if (close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) {
        unlink(temporary.c_str());
        return error;
    }
    // The rename itself lasts only once the folder is on disk.
    const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        fsync(folderFd);
        close(folderFd);
    }
    return 0;
}

}  // namespace

int WriteAtomically(const std::string& folder, const std::string& path, const std::string& text,
                    unsigned mode) {
    // mkostemp overwrites the X's in this string, so it then holds the real name for the rename or
    // unlink.
    std::string temporary = path + ".XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    return WriteAndRename(fd, folder, temporary, path, text, mode);
}

int WriteAtomicallyThrough(const std::string& folder, const std::string& temporary,
                           const std::string& path, const std::string& text, unsigned mode) {
    // Never through a link someone put in its place.
    const int fd =
        open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    return WriteAndRename(fd, folder, temporary, path, text, mode);
}
