// The autostart entry on Linux, on real files: what each operation leaves in
// the XDG autostart folder, what it reads back, and the codes of what it
// cannot store. (The program's use of it, and a launcher starting the entry,
// are in tests/desktop/autostart_test.cpp.)
#include "platform/autostart_entry.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

// GoogleTest finds this function through the argument's namespace, so it stands outside the
// unnamed namespace below, and a failed comparison prints the command instead of raw bytes. The
// brackets keep blanks and empty arguments visible: program /o with the arguments "" and "a b"
// prints as [/o] [] [a b].
void PrintTo(const AutostartCommand& command, std::ostream* out) {
    *out << '[' << command.program << ']';
    for (const std::string& argument : command.arguments) *out << " [" << argument << ']';
}

namespace {

// Wrapped in an optional because it is compared with ReadAutostartEntry(), whose answer for no
// runnable entry is std::nullopt.
std::optional<AutostartCommand> Command(const std::string& program,
                                        std::vector<std::string> arguments = {}) {
    return AutostartCommand{program, std::move(arguments)};
}

std::string ReadFile(const fs::path& path) {
    // Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as an
    // empty string, not as an error.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Name → content of every file in a folder.
std::map<std::string, std::string> Contents(const fs::path& folder) {
    std::map<std::string, std::string> files;
    // directory_iterator throws on a missing folder. A missing folder therefore gives the same
    // empty map as an empty one, and tests that care about the difference ask is_directory or
    // exists as well.
    if (!fs::exists(folder)) return files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        files[entry.path().filename().string()] = ReadFile(entry.path());
    }
    return files;
}

unsigned Mode(const fs::path& path) {
    // Zeroed first, so a failed stat is reported and the function still returns a defined 0. The
    // mask drops the file type bits: 0100644 becomes 0644.
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
}

// Points the two variables that decide the autostart folder into a private directory, so the tests
// work on real files without reaching the user's own entries. The config and home folders under
// root are deliberately not created here, since some tests check who creates them.
class AutostartFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name keep runs in parallel apart. A parameterised test has a
        // slash in its name, such as LeaveTheFolderAsItWas/Empty, so root can be two levels deep
        // and needs create_directories.
        root = fs::temp_directory_path() /
               ("oviquel-autostart-entry-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
        // Both saves must come before the setenv calls, or TearDown would restore the test's own
        // values.
        Save("XDG_CONFIG_HOME");
        Save("HOME");
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        setenv("HOME", (root / "home").c_str(), 1);
        folder = root / "config" / "autostart";
        entry = folder / "VireloTool.desktop";
    }
    void TearDown() override {
        for (const auto& [name, value] : saved) {
            // A variable that was unset has to be unset again: setting it to an empty string would
            // leave a different environment behind.
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
        fs::remove_all(root);
    }

    void Save(const char* name) {
        const char* value = std::getenv(name);
        // Copied into a string because a later setenv may invalidate the pointer that getenv
        // returned.
        saved[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }

    // A neighbour that no operation may touch.
    void AddNeighbour() {
        // A test may call this before anything has opened the place, so the folder may not exist
        // yet.
        fs::create_directories(folder);
        // The temporary stream closes at the end of the statement, so the content is on disk when
        // a snapshot of the folder is taken next.
        std::ofstream(folder / "Other.desktop") << "[Desktop Entry]\nType=Application\n";
    }

    // Opens the place and writes the command; the code of the write.
    static uint32_t Write(const std::string& program, std::vector<std::string> arguments = {}) {
        AutostartEntry place;
        // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
        // With a fresh AutostartEntry per call, a second Write in a test also covers opening a
        // folder that already exists.
        EXPECT_EQ(place.Open(), 0u);
        return place.Write({program, std::move(arguments)});
    }

    fs::path root, folder, entry;
    std::map<std::string, std::optional<std::string>> saved;
};

TEST_F(AutostartFolder, OpeningMakesTheFolderForThisUserOnly) {
    AutostartEntry place;
    // Neither config nor config/autostart exists at this point, so Open has to create both levels.
    ASSERT_EQ(place.Open(), 0u);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(Mode(folder), 0700u);
    EXPECT_TRUE(Contents(folder).empty());
}

TEST_F(AutostartFolder, WithoutAnAbsoluteConfigHomeTheFolderIsUnderHome) {
    // The cast gives the three list elements one type; a bare nullptr beside string literals would
    // not compile in a braced range. Unset, relative and empty values must all lead to the same
    // fallback under HOME.
    for (const char* configHome : {static_cast<const char*>(nullptr), "relative/config", ""}) {
        const std::string shown = configHome ? configHome : "(unset)";
        if (configHome) {
            setenv("XDG_CONFIG_HOME", configHome, 1);
        } else {
            unsetenv("XDG_CONFIG_HOME");
        }
        const fs::path underHome = root / "home" / ".config" / "autostart" / "VireloTool.desktop";
        EXPECT_EQ(AutostartEntryLocation(), underHome.string()) << shown;
        ASSERT_EQ(Write("/opt/oviquel"), 0u) << shown;
        EXPECT_TRUE(fs::exists(underHome)) << shown;
        EXPECT_EQ(ReadAutostartEntry(), Command("/opt/oviquel")) << shown;
        AutostartEntry place;
        ASSERT_EQ(place.Open(), 0u);
        // Removing the entry in each round keeps the next round's exists check from being met by
        // this round's file.
        EXPECT_EQ(place.Remove(), 0u) << shown;
    }
    EXPECT_FALSE(fs::exists(root / "config"));
}

TEST_F(AutostartFolder, TheEntryRunsThePathWithItsQuotingAndStringEscapes) {
    ASSERT_EQ(Write("/opt/a b/x\"y$z`w\\v\tu"), 0u);
    // Quoting puts \ before " $ ` \; string escaping then doubles each
    // backslash and writes the tab as \t.
    EXPECT_EQ(ReadFile(entry),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Oviquel\n"
              "Exec=\"/opt/a b/x\\\\\"y\\\\$z\\\\`w\\\\\\\\v\\tu\"\n"
              "X-GNOME-Autostart-enabled=true\n");
    EXPECT_EQ(Mode(entry), 0644u);
}

TEST_F(AutostartFolder, ArgumentsFollowThePathBareOrQuotedWhereTheyMustBe) {
    ASSERT_EQ(Write("/opt/oviquel", {"--hidden", "a b", "", "x\"$`\\", "\t~#"}), 0u);
    // The path is quoted even without blanks, and the empty argument must appear as "" or it would
    // vanish from the line. The newlines at both ends of the searched text pin the whole Exec
    // line, so nothing may follow the last argument.
    EXPECT_NE(ReadFile(entry).find(
                  "\nExec=\"/opt/oviquel\" --hidden \"a b\" \"\" \"x\\\\\"\\\\$\\\\`\\\\\\\\\" "
                  "\"\\t~#\"\n"),
              std::string::npos)
        << ReadFile(entry);
}

TEST_F(AutostartFolder, WhatIsWrittenReadsBackAsTheSameCommand) {
    // The last path holds a literal backslash before s and n. A reader that undoes the two layers
    // of escaping in the wrong order would turn these into a blank and a newline.
    for (const std::string program :
         {"/opt/oviquel", "/opt/a b/x\"y$z`w\\v\tu \u00fc", "/opt/\"quoted\"/", "/o/ \\s \\n"}) {
        ASSERT_EQ(Write(program), 0u) << program;
        EXPECT_EQ(ReadAutostartEntry(), Command(program)) << ReadFile(entry);
        const std::vector<std::string> arguments = {"--hidden", "a b", "", "\"q\" \\s", "\u00fc\t"};
        ASSERT_EQ(Write(program, arguments), 0u) << program;
        EXPECT_EQ(ReadAutostartEntry(), Command(program, arguments)) << ReadFile(entry);
    }
}

TEST_F(AutostartFolder, WritingAgainReplacesTheEntryAndLeavesNothingElse) {
    AddNeighbour();
    const auto neighbours = Contents(folder);
    ASSERT_EQ(Write("/opt/old/oviquel"), 0u);
    ASSERT_EQ(Write("/opt/new/oviquel"), 0u);
    auto after = Contents(folder);
    // Asserted first because operator[] in the next check would insert an empty entry for a
    // missing name.
    ASSERT_EQ(after.count("VireloTool.desktop"), 1u);
    EXPECT_NE(after["VireloTool.desktop"].find("\nExec=\"/opt/new/oviquel\"\n"), std::string::npos);
    after.erase("VireloTool.desktop");
    EXPECT_EQ(after, neighbours);  // no temporary file either
    EXPECT_EQ(Mode(entry), 0644u);
}

TEST_F(AutostartFolder, RemovingTakesOnlyTheEntryAndAMissingOneIsAlreadyRemoved) {
    AddNeighbour();
    const auto neighbours = Contents(folder);
    ASSERT_EQ(Write("/opt/oviquel"), 0u);
    AutostartEntry place;
    ASSERT_EQ(place.Open(), 0u);
    EXPECT_EQ(place.Remove(), 0u);
    EXPECT_EQ(Contents(folder), neighbours);
    EXPECT_EQ(ReadAutostartEntry(), std::nullopt);
    // The same open place is used a second time: a file that is already gone counts as success,
    // code 0.
    EXPECT_EQ(place.Remove(), 0u);
    EXPECT_EQ(Contents(folder), neighbours);
}

// One program path that cannot be stored. The name becomes the suffix of the test's name, and code
// is what Write must return.
struct Refused {
    const char* name;
    std::string program;
    uint32_t code;
};

void PrintTo(const Refused& c, std::ostream* out) {
    *out << c.name;
}

class RefusedPaths : public AutostartFolder, public ::testing::WithParamInterface<Refused> {};

TEST_P(RefusedPaths, LeaveTheFolderAsItWas) {
    AddNeighbour();
    // An earlier entry is put in place so that a refusal is also shown to keep the old command,
    // not just to add no file.
    ASSERT_EQ(Write("/opt/before"), 0u);
    const auto before = Contents(folder);
    EXPECT_EQ(Write(GetParam().program), GetParam().code);
    EXPECT_EQ(Contents(folder), before);
    EXPECT_EQ(ReadAutostartEntry(), Command("/opt/before"));
}

TEST_F(AutostartFolder, AnArgumentNoEntryCanHoldLeavesTheFolderAsItWas) {
    AddNeighbour();
    ASSERT_EQ(Write("/opt/before"), 0u);
    const auto before = Contents(folder);
    // In turn: a newline, a control character, a percent sign, a byte that cannot occur in UTF-8,
    // and a two-byte sequence cut after its first byte. The valid --hidden before them must not be
    // stored on its own.
    for (const char* argument : {"o\nq", "o\x01q", "100%", "\xff", "o\xc3"}) {
        EXPECT_EQ(Write("/opt/oviquel", {"--hidden", argument}), 0x7bu) << argument;
        EXPECT_EQ(Contents(folder), before) << argument;
    }
}

// An empty path has a code of its own, 0x57; the others share 0x7b. The overlong bytes c0 af would
// decode to a slash, and ed a0 80 to the surrogate U+D800, so a check of lead and continuation
// bytes alone would let both through.
INSTANTIATE_TEST_SUITE_P(
    Paths, RefusedPaths,
    ::testing::Values(
        Refused{"Empty", "", 0x57}, Refused{"Relative", "bin/oviquel", 0x7b},
        Refused{"Newline", "/opt/o\nq", 0x7b}, Refused{"ControlCharacter", "/opt/o\x01q", 0x7b},
        Refused{"Delete", "/opt/o\x7fq", 0x7b}, Refused{"Percent", "/opt/100%/o", 0x7b},
        Refused{"NotUtf8", "/opt/\xff/o", 0x7b}, Refused{"CutUtf8", "/opt/o\xc3", 0x7b},
        Refused{"OverlongUtf8", "/opt/\xc0\xaf/o", 0x7b},
        Refused{"EncodedSurrogate", "/opt/\xed\xa0\x80/o", 0x7b}),
    [](const auto& info) { return std::string(info.param.name); });

struct ForeignEntry {
    const char* name;
    const char* text;
    // Empty both for an entry without a usable Exec and for one that is switched off; switchedOff
    // tells the two apart.
    std::optional<AutostartCommand> command;
    bool switchedOff;  // by the desktop's own switch
};

void PrintTo(const ForeignEntry& c, std::ostream* out) {
    *out << c.name;
}

class ForeignEntries : public AutostartFolder,
                       public ::testing::WithParamInterface<ForeignEntry> {};

// Writes the text directly, without AutostartEntry, so the reader meets forms the writer does not
// produce. In QuotedWithArguments the last argument has six backslashes before a quote in the
// file; string unescaping leaves three, and unquoting leaves one backslash and the quote.
TEST_P(ForeignEntries, ReadAsALauncherWouldRunThem) {
    fs::create_directories(folder);
    std::ofstream(entry) << GetParam().text;
    EXPECT_EQ(ReadAutostartEntry(), GetParam().command);
    EXPECT_EQ(AutostartEntrySwitchedOff(), GetParam().switchedOff);
}

// Xfce's session settings switch an entry off with Hidden=true in the
// user's copy and on again with Hidden=false; GNOME's with
// X-GNOME-Autostart-enabled. Blanks around '=' are not part of key or value.
INSTANTIATE_TEST_SUITE_P(
    Entries, ForeignEntries,
    ::testing::Values(
        ForeignEntry{"BareWithArguments",
                     "[Desktop Entry]\nType=Application\nExec=/old/place --hidden\n",
                     Command("/old/place", {"--hidden"}), false},
        ForeignEntry{"QuotedWithArguments",
                     "[Desktop Entry]\nExec=\"/old/a b\"  --hidden \"x y\" \"\\\\\\\\\\\\\"\" \n",
                     Command("/old/a b", {"--hidden", "x y", "\\\""}), false},
        ForeignEntry{"Hidden", "[Desktop Entry]\nExec=/opt/oviquel\nHidden=true\n", std::nullopt,
                     true},
        ForeignEntry{"HiddenBeforeExec", "[Desktop Entry]\nHidden=true\nExec=/opt/oviquel\n",
                     std::nullopt, true},
        ForeignEntry{"HiddenWithBlanks", "[Desktop Entry]\nExec = /opt/oviquel\nHidden = true\n",
                     std::nullopt, true},
        ForeignEntry{"HiddenFalse", "[Desktop Entry]\nExec=/opt/oviquel\nHidden=false\n",
                     Command("/opt/oviquel"), false},
        ForeignEntry{"HiddenWithoutExec", "[Desktop Entry]\nType=Application\nHidden=true\n",
                     std::nullopt, true},
        ForeignEntry{"HiddenInAnotherGroup",
                     "[Desktop Entry]\nExec=/opt/oviquel\n[Desktop Action x]\nHidden=true\n",
                     Command("/opt/oviquel"), false},
        ForeignEntry{"GnomeDisabled",
                     "[Desktop Entry]\nExec=/opt/oviquel\nX-GNOME-Autostart-enabled=false\n",
                     std::nullopt, true},
        ForeignEntry{"GnomeEnabled",
                     "[Desktop Entry]\nExec=/opt/oviquel\nX-GNOME-Autostart-enabled=true\n",
                     Command("/opt/oviquel"), false},
        ForeignEntry{"CommentedOut", "[Desktop Entry]\nExec=/opt/oviquel\n# Hidden=true\n",
                     Command("/opt/oviquel"), false},
        ForeignEntry{"NoExec", "[Desktop Entry]\nType=Application\n", std::nullopt, false},
        ForeignEntry{"ExecOfAnotherGroup",
                     "[Desktop Entry]\nType=Application\n[Desktop Action x]\nExec=/opt/x\n",
                     std::nullopt, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AutostartFolder, WritingOverASwitchedOffEntrySwitchesItOn) {
    fs::create_directories(folder);
    std::ofstream(entry) << "[Desktop Entry]\nExec=/opt/oviquel\nHidden=true\n";
    ASSERT_EQ(Write("/opt/oviquel"), 0u);
    // Writing replaces the whole file instead of editing its Exec line, so the old Hidden=true is
    // gone.
    EXPECT_FALSE(AutostartEntrySwitchedOff());
    EXPECT_EQ(ReadAutostartEntry(), Command("/opt/oviquel"));
}

TEST_F(AutostartFolder, ReadingWithoutAnEntryFindsNoneAndMakesNothing) {
    EXPECT_EQ(ReadAutostartEntry(), std::nullopt);
    EXPECT_FALSE(AutostartEntrySwitchedOff());
    // Unlike Open, the two reading functions must not create the folder, nor its parent.
    EXPECT_FALSE(fs::exists(root / "config"));
}

}  // namespace
