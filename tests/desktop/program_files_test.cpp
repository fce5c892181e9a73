// Where the fonts and the settings file are taken from, for each layout.
#include <string>

#include <gtest/gtest.h>

#include "desktop/program_files.h"
#include "platform/executable_file.h"

namespace {

// Checks which font folder and settings file ChooseProgramFiles picks for each layout, and which
// shared folder SharedDataFolder derives from the executable's. Path joins parts with the
// platform's separator, so one table serves each platform. The folders built with it are globals
// that the table copies, so they must stay above it: globals of one file are initialised in order.
std::string Path(std::initializer_list<const char*> parts) {
    std::string path;
    for (const char* part : parts) {
        if (!path.empty() || part[0] == '\0') path += pathSeparator;
        path += part;
    }
    return path;
}

const std::string bin = Path({"", "opt", "oviquel", "bin"});
const std::string share = Path({"", "opt", "oviquel", "share", "oviquel"});
const std::string user = Path({"", "home", "u", ".config", "oviquel"});

struct LayoutCase {
    const char* name;
    ProgramFolders folders;
    ProgramFiles expected;
};

// The results show what the three flags mean: fonts beside the executable, fonts in the shared
// folder, executable folder writable. With {false, true, true} the fonts come from share, and the
// settings go to the user folder although bin is writable.
const LayoutCase layoutCases[] = {
    {"PortableKeepsSettingsBesideTheExecutable",
     {bin, true, false, true, user},
     {bin, bin + pathSeparator + "imgui.ini", false}},
    {"PortableThatCannotBeWrittenUsesTheUserFolder",
     {bin, true, false, false, user},
     {bin, user + pathSeparator + "imgui.ini", true}},
    {"InstalledUsesTheUserFolderEvenWhenWritable",
     {bin, false, true, true, user},
     {share, user + pathSeparator + "imgui.ini", true}},
    {"FontsBesideWinOverTheSharedFolder",
     {bin, true, true, true, user},
     {bin, bin + pathSeparator + "imgui.ini", false}},
    {"NoFontsAnywhereStillKeepsSettingsBesideAWritableExecutable",
     {bin, false, false, true, user},
     {bin, bin + pathSeparator + "imgui.ini", false}},
    {"UnknownExecutableFolderUsesTheUserFolder",
     {"", false, false, false, user},
     {"", user + pathSeparator + "imgui.ini", true}},
    {"NowhereToKeepThem", {bin, false, true, false, ""}, {share, "", false}},
};

// GoogleTest finds this by the argument's type and prints the name instead of the struct's bytes.
void PrintTo(const LayoutCase& c, std::ostream* out) {
    *out << c.name;
}

class Layout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(Layout, GivesFontsAndSettings) {
    const ProgramFiles files = ChooseProgramFiles(GetParam().folders);
    EXPECT_EQ(files.fontFolder, GetParam().expected.fontFolder);
    EXPECT_EQ(files.settingsFile, GetParam().expected.settingsFile);
    EXPECT_EQ(files.perUser, GetParam().expected.perUser);
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Folders, Layout, ::testing::ValuesIn(layoutCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SharedDataFolder, IsBesideTheExecutableFolder) {
    EXPECT_EQ(SharedDataFolder(bin), share);
    EXPECT_EQ(SharedDataFolder(Path({"", "bin"})), Path({"", "share", "oviquel"}));
}

}  // namespace
