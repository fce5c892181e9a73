// Finds the fonts and the settings file; see program_files.h for the rule.
#include "desktop/program_files.h"

#include <cstdio>

#include "platform/config_folder.h"
#include "platform/executable_file.h"

namespace {

constexpr const char* fontProbe = "Montserrat-Regular.ttf";  // the text font, always shipped
constexpr const char* settingsName = "imgui.ini";

std::string Join(const std::string& folder, const char* name) {
    return folder + pathSeparator + name;
}

}  // namespace

std::string SharedDataFolder(const std::string& executableFolder) {
    const size_t separator = executableFolder.find_last_of(pathSeparator);
    if (separator == std::string::npos) return {};
    std::string share = executableFolder.substr(0, separator);
    share += pathSeparator;
    share += "share";
    share += pathSeparator;
    share += "oviquel";
    return share;
}

ProgramFiles ChooseProgramFiles(const ProgramFolders& folders) {
    ProgramFiles files;
    const std::string& executable = folders.executableFolder;
    if (folders.fontsBesideExecutable) {
        files.fontFolder = executable;
    } else if (folders.fontsInSharedFolder) {
        files.fontFolder = SharedDataFolder(executable);
    } else {
        files.fontFolder = executable;  // where they belong; ImGui's font stands in
    }
    // Beside the executable only where it is the program's own folder: a
    // portable copy, or a tree without fonts at all, that can be written.
    const bool portable =
        !executable.empty() && (folders.fontsBesideExecutable || !folders.fontsInSharedFolder);
    if (portable && folders.executableFolderWritable) {
        files.settingsFile = Join(executable, settingsName);
    } else if (!folders.userConfigFolder.empty()) {
        files.settingsFile = Join(folders.userConfigFolder, settingsName);
        files.perUser = true;
    }
    return files;
}

ProgramFiles FindProgramFiles(const std::string& executableFolder) {
    ProgramFolders folders;
    folders.executableFolder = executableFolder;
    if (!executableFolder.empty()) {
        folders.fontsBesideExecutable = IsFile(Join(executableFolder, fontProbe));
        folders.fontsInSharedFolder = !folders.fontsBesideExecutable &&
                                      IsFile(Join(SharedDataFolder(executableFolder), fontProbe));
        folders.executableFolderWritable = CanWriteInFolder(executableFolder);
    }
    folders.userConfigFolder = UserConfigFolder();

    const ProgramFiles files = ChooseProgramFiles(folders);
    if (!executableFolder.empty() && !folders.fontsBesideExecutable &&
        !folders.fontsInSharedFolder) {
        std::printf("Failed to find the fonts: no %s in %s or %s.\n", fontProbe,
                    executableFolder.c_str(), SharedDataFolder(executableFolder).c_str());
    }
    if (files.settingsFile.empty()) {
        std::printf("Settings are not kept: no per-user configuration folder is known.\n");
    } else if (files.perUser) {
        std::printf("Settings file: %s\n", files.settingsFile.c_str());
    }
    std::fflush(stdout);
    return files;
}
