// File helpers the Linux layer shares: the autostart folder (autostart_entry.cpp) and
// the settings folder (config_folder.cpp) both live under the XDG config home
// and replace their files in one step.
#pragma once

#include <string>

// $XDG_CONFIG_HOME when it is absolute (relative values are to be ignored),
// else ~/.config; empty without a home.
std::string XdgConfigHome();

// mkdir -p, 0700 for what it makes; 0 or an errno value.
int MakeFolders(const std::string& path);

// Replaces path with text: a temporary file beside it, written, given mode,
// fsynced, renamed over it, and the folder fsynced. 0 or an errno value; on
// failure the temporary file is gone and the old file is untouched.
int WriteAtomically(const std::string& folder, const std::string& path, const std::string& text,
                    unsigned mode);
// The same through the fixed temporary file `temporary` in that folder: a
// write cut short leaves at most that one file, which the next write replaces.
int WriteAtomicallyThrough(const std::string& folder, const std::string& temporary,
                           const std::string& path, const std::string& text, unsigned mode);
