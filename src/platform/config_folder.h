// Where the program keeps its settings when it cannot keep them beside the
// executable, and how a settings file is read and replaced there or anywhere.
// Paths are UTF-8 text. Failures come back as a short reason ("Permission
// denied"), for the caller's one line that names the file.
#pragma once

#include <string>

// The per-user folder for this program ($XDG_CONFIG_HOME/oviquel or
// ~/.config/oviquel; %APPDATA%\Oviquel). Not created here. Empty when the
// system names none.
std::string UserConfigFolder();

// Whether this user may create files in folder (an existing folder).
bool CanWriteInFolder(const std::string& folder);

// Whether path names an existing regular file.
bool IsFile(const std::string& path);

enum class FileRead { read, missing, failed };
// The whole of a text file, line ends as "\n". On failed, reason says why.
FileRead ReadTextFile(const std::string& path, std::string& text, std::string& reason);

// Replaces path with text so that readers see the old file or the new one,
// never a part: a temporary file in the same folder ("<name>.tmp", so that a
// write cut short leaves one file that the next write replaces), written,
// flushed to disk, then renamed over it. The folder is made (for this user only) when missing.
// A file the user marked read-only is not replaced. Empty on success, else the
// reason; the old file is then untouched.
std::string ReplaceTextFile(const std::string& path, const std::string& text);

// Removes what interrupted replacements of path left beside it: its temporary
// file, and those of earlier versions of the program, which named theirs
// "<name>.XXXXXX" (POSIX) or "ovqXXXX.tmp" (Windows). For the start of the one
// running copy, which no other write can meet.
void RemoveLeftoverTemporaryFiles(const std::string& path);
