// Where the program finds its fonts and keeps its settings file.
//
// Portable (the fonts beside the executable: a build tree, the zip): the
// settings beside the executable too, while that folder can be written.
// Installed (the fonts in ../share/oviquel), or a portable folder that cannot
// be written: the settings in the per-user configuration folder. Never the
// folder the program happened to be started from.
#pragma once

#include <string>

struct ProgramFiles {
    std::string fontFolder;    // UTF-8, no trailing separator; empty: none found
    std::string settingsFile;  // UTF-8, absolute; empty: nowhere to keep settings
    bool perUser = false;      // settingsFile is in the per-user folder
};

// What the rule looks at, so that it can be decided without a disk.
struct ProgramFolders {
    std::string executableFolder;  // UTF-8; empty when it could not be found
    bool fontsBesideExecutable = false;
    bool fontsInSharedFolder = false;  // ../share/oviquel
    bool executableFolderWritable = false;
    std::string userConfigFolder;  // empty when the system names none
};

ProgramFiles ChooseProgramFiles(const ProgramFolders& folders);

// The shared data folder for an executable folder: <parent>/share/oviquel.
std::string SharedDataFolder(const std::string& executableFolder);

// Looks at the disk around executableFolder (UTF-8; empty when unknown), and
// prints, once, where settings are kept when that is not beside the
// executable, and a line when the fonts are in neither place.
ProgramFiles FindProgramFiles(const std::string& executableFolder);
