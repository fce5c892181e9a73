// The settings folder and file operations over POSIX.
//
// Provides: UserConfigFolder ($XDG_CONFIG_HOME/oviquel, or ~/.config/oviquel
// when the variable is unset or relative), CanWriteInFolder (write and search
// permission for the effective user), IsFile, ReadTextFile, ReplaceTextFile
// (the temporary file "<name>.tmp", fsync, rename; a new file gets mode 0644, a replaced one
// keeps its mode; a file without write permission for this user is refused
// with EACCES, as an editor would refuse it), RemoveLeftoverTemporaryFiles
// ("<name>.tmp", and "<name>." with six letters or digits, mkstemp's).
// Cannot: tell a read-only file from a writable one for root, who may write
// everything; paths are bytes, taken as they come.
#include "platform/config_folder.h"

#include <cctype>
#include <cerrno>
#include <cstring>

#include <dirent.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/linux/files.h"

namespace {

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::string UserConfigFolder() {
    const std::string configHome = XdgConfigHome();
    return configHome.empty() ? std::string() : configHome + "/oviquel";
}

bool CanWriteInFolder(const std::string& folder) {
    struct stat info;
    return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

bool IsFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

FileRead ReadTextFile(const std::string& path, std::string& text, std::string& reason) {
    text.clear();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return FileRead::missing;
        reason = std::strerror(errno);
        return FileRead::failed;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof(buffer));
        if (n == 0) break;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            reason = std::strerror(errno);
            close(fd);
            return FileRead::failed;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return FileRead::read;
}

std::string ReplaceTextFile(const std::string& path, const std::string& text) {
    const std::string folder = FolderOf(path);
    if (const int error = MakeFolders(folder); error != 0) return std::strerror(error);
    unsigned mode = 0644;
    struct stat info;
    if (stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return std::strerror(EISDIR);
        if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return std::strerror(errno);
        mode = info.st_mode & 07777;
    }
    const int error = WriteAtomicallyThrough(folder, path + ".tmp", path, text, mode);
    return error == 0 ? std::string() : std::strerror(error);
}

void RemoveLeftoverTemporaryFiles(const std::string& path) {
    unlink((path + ".tmp").c_str());
    const std::string folder = FolderOf(path);
    const std::string prefix = path.substr(path.rfind('/') + 1) + ".";
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr) return;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        bool random = true;
        for (size_t i = prefix.size(); i < name.size(); ++i) {
            random = random && std::isalnum(static_cast<unsigned char>(name[i])) != 0;
        }
        if (random) unlinkat(dirfd(listing), name.c_str(), 0);
    }
    closedir(listing);
}
