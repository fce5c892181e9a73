// The autostart entry on Linux: an XDG autostart desktop entry.
//
// Provides:
// - AutostartEntry::Open: the folder $XDG_CONFIG_HOME/autostart (or
//   ~/.config/autostart), made with mode 0700 where missing.
// - Write: "VireloTool.desktop" in it, replaced in one step (temporary file,
//   fsync, rename), mode 0644:
//     [Desktop Entry] / Type=Application / Name=Oviquel /
//     Exec="<path>" <arguments> / X-GNOME-Autostart-enabled=true
//   The path is one quoted argument (\ before " ` $ \), and so is each
//   argument that is empty or holds a character the format reserves; the
//   line is then escaped as a key-file string (\\, \t, a leading \s). The file keeps the name it
//   has always had, so that an entry written by an earlier version is the same entry; Name is what
//   the session's list of startup programs shows.
// - Remove: deletes that file; none there is already removed.
// - ReadAutostartEntry: the words of the entry's Exec= in its
//   [Desktop Entry] group, unquoted and unescaped: the program and its
//   arguments (field codes are not expanded); none for an entry switched off.
// - AutostartEntrySwitchedOff: Hidden=true (the XDG rules count the entry as
//   deleted; Xfce's session settings switch entries off so) or
//   X-GNOME-Autostart-enabled=false (GNOME's switch) in that group.
// Cannot hold, and refuses with 7b: a path that is relative, and a path or
// argument that is not UTF-8, holds a control character other than a tab, or
// holds '%' (the common launchers load no entry whose path needs the "%%"
// escape). An empty path is refused with 57.
// Codes: errno values as the program has always shown them (ENOENT 2,
// ENOTDIR 3, EACCES 5, ...), so that its failure lines stay the same.
#include "platform/autostart_entry.h"

#include <cerrno>
#include <fstream>
#include <string_view>
#include <utility>
#include <vector>

#include <unistd.h>

#include "platform/linux/files.h"

namespace {

constexpr const char* entryName = "VireloTool";
constexpr const char* programName = "Oviquel";

constexpr uint32_t fileNotFound = 2;
constexpr uint32_t pathNotFound = 3;
constexpr uint32_t invalidParameter = 0x57;
constexpr uint32_t invalidName = 0x7b;

// The code of a failed file operation.
uint32_t FailureCode(int error) {
    switch (error) {
        case 0:
            return 0;
        case ENOENT:
            return fileNotFound;
        case ENOTDIR:
            return pathNotFound;
        case EMFILE:
        case ENFILE:
            return 0x4;
        case EACCES:
        case EPERM:
        case EROFS:
            return 0x5;
        case EBADF:
            return 0x6;
        case ENOMEM:
            return 0x8;
        case EEXIST:
            return 0xb7;
        case EINVAL:
            return invalidParameter;
        case ENOSPC:
        case EDQUOT:
            return 0x70;
        case ENAMETOOLONG:
            return 0xce;
        case ENOTEMPTY:
            return 0x91;
        case EILSEQ:
            return 0x459;
        case ENOSYS:
        case EOPNOTSUPP:
            return 0x32;
        case EIO:
            return 0x1d;
        default:
            return 0x1;
    }
}

std::string Folder() {
    const std::string configHome = XdgConfigHome();
    return configHome.empty() ? std::string() : configHome + "/autostart";
}

std::string EntryPath(const std::string& folder) {
    return folder + "/" + entryName + ".desktop";
}

// Whether text is well-formed UTF-8 (no overlong forms, surrogates or values
// past U+10FFFF).
bool IsUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        size_t length = 0;
        uint32_t c = 0;
        if (b < 0x80) {
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            length = 2;
            c = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            length = 3;
            c = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            length = 4;
            c = b & 0x07;
        } else {
            return false;
        }
        if (i + length > text.size()) return false;
        for (size_t k = 1; k < length; ++k) {
            const auto continuation = static_cast<unsigned char>(text[i + k]);
            if ((continuation & 0xC0) != 0x80) return false;
            c = (c << 6) | (continuation & 0x3F);
        }
        static const uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < minimum[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

bool CanBeExpressed(std::string_view word) {
    if (!IsUtf8(word)) return false;
    for (char c : word) {
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F || c == '%') {
            return false;
        }
    }
    return true;
}

bool CanBeExpressed(const AutostartCommand& command) {
    if (command.program[0] != '/' || !CanBeExpressed(command.program)) return false;
    for (const std::string& argument : command.arguments) {
        if (!CanBeExpressed(argument)) return false;
    }
    return true;
}

// A string value of the key-file format: backslash and tab escaped, and a
// leading blank, which readers would strip.
std::string KeyFileString(const std::string& text) {
    std::string value;
    for (char c : text) {
        if (c == '\\') {
            value += "\\\\";
        } else if (c == '\t') {
            value += "\\t";
        } else if (c == ' ' && value.empty()) {
            value += "\\s";
        } else {
            value += c;
        }
    }
    return value;
}

// One word of Exec= as a quoted argument, with \ before " ` $ and \.
std::string Quoted(const std::string& word) {
    std::string quoted = "\"";
    for (char c : word) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

// Exec= for a command: the path quoted, each argument quoted where it is
// empty or holds a reserved character; string escaping then doubles every
// backslash again.
std::string ExecValue(const AutostartCommand& command) {
    std::string exec = Quoted(command.program);
    for (const std::string& argument : command.arguments) {
        const bool bare = !argument.empty() &&
                          argument.find_first_of(" \t\n\"'\\><~|&;$*?#()`") == std::string::npos;
        exec += ' ' + (bare ? argument : Quoted(argument));
    }
    return KeyFileString(exec);
}

std::string DesktopEntry(const AutostartCommand& command) {
    return std::string(
               "[Desktop Entry]\n"
               "Type=Application\n"
               "Name=") +
           KeyFileString(programName) +
           "\n"
           "Exec=" +
           ExecValue(command) +
           "\n"
           "X-GNOME-Autostart-enabled=true\n";
}

// Undoes KeyFileString: \s \n \t \r \\ in a string value.
std::string KeyFileText(const std::string& value) {
    std::string text;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            text += value[i];
            continue;
        }
        const char escaped = value[++i];
        text += escaped == 's'   ? ' '
                : escaped == 'n' ? '\n'
                : escaped == 't' ? '\t'
                : escaped == 'r' ? '\r'
                                 : escaped;
    }
    return text;
}

// The words of an Exec= value, blank-separated, each quoted (with \" \` \$
// \\ escaped) or bare.
std::vector<std::string> ExecWords(const std::string& exec) {
    std::vector<std::string> words;
    size_t i = 0;
    while (true) {
        while (i < exec.size() && exec[i] == ' ') ++i;
        if (i == exec.size()) return words;
        std::string word;
        if (exec[i] == '"') {
            for (++i; i < exec.size() && exec[i] != '"'; ++i) {
                if (exec[i] == '\\' && i + 1 < exec.size()) ++i;
                word += exec[i];
            }
            ++i;  // past the closing quote
        } else {
            for (; i < exec.size() && exec[i] != ' '; ++i) word += exec[i];
        }
        words.push_back(std::move(word));
    }
}

// What the main group of an entry says, as far as the session's launcher
// cares.
struct MainGroup {
    std::vector<std::string> exec;  // empty without an Exec=
    bool switchedOff = false;
};

// Blanks around a key or value are not part of it.
std::string_view Trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The key-file booleans: "true" and "1", "false" and "0".
bool IsTrue(std::string_view value) {
    return value == "true" || value == "1";
}
bool IsFalse(std::string_view value) {
    return value == "false" || value == "0";
}

// None without a readable entry file.
std::optional<MainGroup> ReadMainGroup() {
    const std::string folder = Folder();
    if (folder.empty()) return std::nullopt;
    std::ifstream in(EntryPath(folder));
    if (!in) return std::nullopt;
    MainGroup group;
    std::string line;
    bool inMainGroup = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '[') {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        const size_t equals = line.find('=');
        if (!inMainGroup || line.empty() || line[0] == '#' || equals == std::string::npos) {
            continue;
        }
        const std::string_view key = Trimmed(std::string_view(line).substr(0, equals));
        const std::string_view value = Trimmed(std::string_view(line).substr(equals + 1));
        if (key == "Exec") {
            group.exec = ExecWords(KeyFileText(std::string(value)));
        } else if (key == "Hidden") {
            group.switchedOff = group.switchedOff || IsTrue(value);
        } else if (key == "X-GNOME-Autostart-enabled") {
            group.switchedOff = group.switchedOff || IsFalse(value);
        }
    }
    return group;
}

}  // namespace

struct AutostartEntry::Place {
    std::string folder;
};

AutostartEntry::AutostartEntry() = default;
AutostartEntry::~AutostartEntry() = default;

uint32_t AutostartEntry::Open() {
    const std::string folder = Folder();
    if (folder.empty()) return pathNotFound;
    if (const int error = MakeFolders(folder); error != 0) return FailureCode(error);
    place = std::make_unique<Place>(Place{folder});
    return 0;
}

uint32_t AutostartEntry::Write(const AutostartCommand& command) {
    if (!place) return invalidParameter;
    if (command.program.empty()) return invalidParameter;
    if (!CanBeExpressed(command)) return invalidName;
    return FailureCode(
        WriteAtomically(place->folder, EntryPath(place->folder), DesktopEntry(command), 0644));
}

uint32_t AutostartEntry::Remove() {
    if (!place) return invalidParameter;
    if (unlink(EntryPath(place->folder).c_str()) == 0 || errno == ENOENT) return 0;
    return FailureCode(errno);
}

std::optional<AutostartCommand> ReadAutostartEntry() {
    const std::optional<MainGroup> group = ReadMainGroup();
    if (!group || group->switchedOff || group->exec.empty() || group->exec[0].empty()) {
        return std::nullopt;
    }
    return AutostartCommand{group->exec[0], {group->exec.begin() + 1, group->exec.end()}};
}

bool AutostartEntrySwitchedOff() {
    const std::optional<MainGroup> group = ReadMainGroup();
    return group && group->switchedOff;
}

std::string AutostartEntryLocation() {
    return EntryPath(XdgConfigHome() + "/autostart");
}
