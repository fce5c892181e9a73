// SetAutostart end to end: a probe program that calls it is copied to each
// path under test and run from there, so the path comes from the running
// executable as in the program. The entry it leaves must pass
// desktop-file-validate and, launched by gio, start exactly that executable,
// in the tray (with the hidden start's argument).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

// POSIX leaves it to the program to declare this; RunProgram copies the test's own environment
// from it.
extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

struct Outcome {
    int status = -1;  // exit status, or -1 when killed or not started
    std::string out;
    std::string err;
};

// Runs a program with extra environment variables, collects both streams,
// and kills it when it outlives the timeout.
Outcome RunProgram(const std::vector<std::string>& args,
                   const std::map<std::string, std::string>& env,
                   std::chrono::milliseconds timeout = 20s) {
    // Inherited variables that env sets again are left out, so each appears once with the new
    // value. An entry such as "XDG_CONFIG_HOME=/x" is cut at its "=" to get the name to look up.
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (env.count(entry.substr(0, entry.find('='))) == 0) environment.push_back(entry);
    }
    for (const auto& [name, value] : env) environment.push_back(name + "=" + value);
    // These arrays point into the strings of args and environment, so both must be complete before
    // the pointers are taken and must stay unchanged until the program is started. Each array ends
    // with a null pointer.
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    int outPipe[2], errPipe[2];
    // Close-on-exec keeps the pipe ends themselves out of the started program. The copies that
    // dup2 makes as descriptors 1 and 2 do not carry the flag and stay open there.
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent gives up its write ends; while it held them, the reads below would never see the
    // end of a stream.
    close(outPipe[1]);
    close(errPipe[1]);
    Outcome outcome;
    if (spawned != 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        outcome.err = "cannot start " + args[0];
        return outcome;
    }

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&outcome.out, &outcome.err};
    // Counts the streams not yet at their end. Both are polled together, because a program that
    // fills one pipe while the parent waits on the other would block both.
    int open = 2;
    bool timedOut = false;
    while (open > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        // When poll times out it leaves both revents at 0, so the loop below does nothing and the
        // next round finds the deadline passed.
        if (poll(fds, 2, static_cast<int>(left.count())) < 0) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            // A closed pipe also shows up in revents, and data may still be waiting in it; reading
            // until 0 collects the rest before the stream is given up.
            const ssize_t n = read(fds[i].fd, buffer, sizeof(buffer));
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                // poll skips negative descriptors, and the cleanup after the loop uses the same
                // mark to avoid closing one twice.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (auto& fd : fds) {
        if (fd.fd >= 0) close(fd.fd);
    }
    if (timedOut) kill(pid, SIGKILL);
    int status = 0;
    // Needed after a kill as well, to collect the child so that it does not remain as a zombie.
    waitpid(pid, &status, 0);
    outcome.status = !timedOut && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// File names with their full bytes, so that comparing two maps finds a file added, removed or
// altered.
std::map<std::string, std::string> Contents(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        files[entry.path().filename().string()] = ReadFile(entry.path());
    }
    return files;
}

// Waits for a file to appear, up to a deadline.
bool AppearsWithin(const fs::path& path, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!fs::exists(path)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// Gives each test a config folder of its own with two foreign files in the autostart folder. Tests
// place a copy of the probe somewhere under root, run it with a command through Probe(), and then
// look at the entry, launch it, or compare the neighbours with how they were.
class Autostart : public ::testing::Test {
  protected:
    void SetUp() override {
        // Process id and object address keep tests that run side by side apart; whatever an
        // earlier run left under the same name is cleared first.
        root = fs::temp_directory_path() / ("oviquel-autostart-" + std::to_string(getpid()) + "-" +
                                            std::to_string(reinterpret_cast<uintptr_t>(this)));
        fs::remove_all(root);
        folder = root / "config" / "autostart";
        fs::create_directories(folder);
        // Neighbours that nothing may touch.
        std::ofstream(folder / "Other.desktop")
            << "[Desktop Entry]\nType=Application\nName=Other\nExec=/bin/true\n";
        std::ofstream(folder / "notes.txt") << "not an entry\n";
        // Taken before any probe runs and before there is an entry, so it also describes the
        // folder when no entry is left behind.
        neighbours = Contents(folder);
        entry = folder / "VireloTool.desktop";
        proof = root / "proof";
    }
    void TearDown() override { fs::remove_all(root); }

    // The probe, copied to path (its folders made as needed).
    fs::path Place(const fs::path& path) {
        fs::create_directories(path.parent_path());
        // A copy and not a link: the probe finds its path through /proc/self/exe, which would lead
        // through a symbolic link to the original.
        fs::copy_file(OVIQUEL_AUTOSTART_PROBE, path, fs::copy_options::overwrite_existing);
        fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
        return path;
    }

    Outcome Probe(const fs::path& program, const char* command) {
        // Only the config folder is redirected, so the entry lands in root/config/autostart and
        // not in the autostart folder of whoever runs the tests.
        return RunProgram({program.string(), command},
                          {{"XDG_CONFIG_HOME", (root / "config").string()}});
    }

    // What the entry starts when launched as a session would: the executable
    // it ran as and its arguments, each ended by a NUL.
    std::string Launched() {
        // An old proof would satisfy the wait below even if nothing were started.
        fs::remove(proof);
        // The variable passes through gio to the program it starts. With "--hidden" as its only
        // argument the probe finds no command of that name, and goes on to write its proof.
        const Outcome launch = RunProgram({"/usr/bin/gio", "launch", entry.string()},
                                          {{"OVIQUEL_PROBE_PROOF", proof.string()}});
        EXPECT_EQ(launch.status, 0) << launch.out << launch.err;
        // The launched program may still be at work when gio has returned. The probe renames its
        // finished proof into place, so once the file exists it can be read whole.
        if (!AppearsWithin(proof, 20s)) return "(nothing started)";
        return ReadFile(proof);
    }

    // The folder without the program's own entry, for comparison with the state at SetUp.
    std::map<std::string, std::string> Neighbours() {
        auto files = Contents(folder);
        files.erase("VireloTool.desktop");
        return files;
    }

    fs::path root, folder, entry, proof;
    std::map<std::string, std::string> neighbours;
};

// Shares its name with the fixture's method: inside the tests Place(...) copies the probe, while
// at namespace scope it is this type.
struct Place {
    const char* name;
    const char* relative;  // under the test's own folder
};

// GoogleTest finds this by its argument's type and shows the name in messages, where it would
// otherwise dump the struct's bytes.
void PrintTo(const Place& place, std::ostream* out) {
    *out << place.name;
}

class AutostartFrom : public Autostart, public ::testing::WithParamInterface<Place> {};

// This executable, started in the tray, as the proof says it.
std::string StartedHidden(const fs::path& program) {
    // Each NUL is added as a one-character string, because a "\0" literal would be read as an
    // empty C string and add nothing.
    return program.string() + std::string(1, '\0') + "--hidden" + std::string(1, '\0');
}

TEST_P(AutostartFrom, TheEntryIsValidAndStartsExactlyThisExecutableInTheTray) {
    const fs::path program = Place(root / GetParam().relative);

    const Outcome on = Probe(program, "on");
    EXPECT_EQ(on.status, 0) << on.err;
    // SetAutostart reports failures on standard output, and the probe exits with 0 either way.
    // Empty output is therefore what shows success.
    EXPECT_EQ(on.out, "");
    ASSERT_TRUE(fs::exists(entry));

    const Outcome validation = RunProgram({"/usr/bin/desktop-file-validate", entry.string()}, {});
    EXPECT_EQ(validation.status, 0);
    // The output has to be empty as well as the status 0, so that a mere warning about the entry
    // also fails the test.
    EXPECT_EQ(validation.out + validation.err, "") << ReadFile(entry);

    // Starting the entry tests the quoting from the outside: any character lost, expanded or split
    // would start another path, or nothing.
    EXPECT_EQ(Launched(), StartedHidden(program)) << ReadFile(entry);
    EXPECT_EQ(Neighbours(), neighbours);
}

// Each path holds characters that an Exec line or a shell could treat specially. They are meant
// literally: "$HOME/${PATH}/oviquel$" is a folder "$HOME", in it a folder "${PATH}", and the file
// "oviquel$". "Everything" mixes them, and its file name starts with a blank. The short names
// serve as test names, which may not contain such characters.
INSTANTIATE_TEST_SUITE_P(
    Paths, AutostartFrom,
    ::testing::Values(
        Place{"Plain", "bin/oviquel"}, Place{"Blanks", "Program Files/Oviquel Tool/oviquel app"},
        Place{"DoubleQuote", "say \"hi\"/oviquel"}, Place{"SingleQuote", "it's/o'viquel"},
        Place{"Dollar", "$HOME/${PATH}/oviquel$"}, Place{"Backtick", "`id`/ovi`quel"},
        Place{"Backslash", "back\\slash\\/ovi\\quel"}, Place{"NonAscii", "Ünïcødé ♫ 音/oviquel"},
        Place{"Tab", "tab\there/ovi\tquel"},
        Place{"ShellSpecials", "a;b&c|d<e>f(g)h*i?j#k~l=m/oviquel"},
        Place{"Everything", "\t\"it's\" $x `y` \\z ü/ \"q\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Autostart, StartingFromANewPlaceRewritesTheEntry) {
    const fs::path first = Place(root / "old place/oviquel");
    const fs::path second = Place(root / "new place/oviquel");
    ASSERT_EQ(Probe(first, "on").out, "");
    ASSERT_EQ(Probe(second, "on").out, "");
    // The first copy still exists, so an entry left pointing at it would start without an error;
    // only the path in the proof tells the two apart.
    EXPECT_EQ(Launched(), StartedHidden(second));
    EXPECT_EQ(Neighbours(), neighbours);
}

TEST_F(Autostart, TurningOffRemovesTheEntryAndOffWithoutOneIsQuiet) {
    const fs::path program = Place(root / "bin/oviquel");
    ASSERT_EQ(Probe(program, "on").out, "");
    ASSERT_TRUE(fs::exists(entry));

    EXPECT_EQ(Probe(program, "off").out, "");
    EXPECT_FALSE(fs::exists(entry));

    // Nothing to remove: as wanted, so nothing failed.
    const Outcome again = Probe(program, "off");
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out, "");
    // Equal to the state before the first "on": the entry is gone and the neighbours are
    // unchanged.
    EXPECT_EQ(Contents(folder), neighbours);
}

class Inexpressible : public Autostart, public ::testing::WithParamInterface<Place> {};

TEST_P(Inexpressible, PathsPrintTheFailureAndLeaveNoFile) {
    const fs::path program = Place(root / GetParam().relative);
    const Outcome on = Probe(program, "on");
    // Only shows that the probe ran to its end; the failure itself is in the printed line.
    EXPECT_EQ(on.status, 0) << on.err;
    EXPECT_EQ(on.out, "Failed to write autostart key: 7b\n");  // a path no entry can hold
    // The whole folder is compared, so neither an entry nor a partly written file under another
    // name may remain.
    EXPECT_EQ(Contents(folder), neighbours);
}

// Line breaks and control characters cannot stand in the entry's line, and "%" opens a field code
// in Exec. In all but "CarriageReturn" and "Percent" more text follows the character within the
// folder name, and in each case the folder and not the file name carries it. In "esc\x1b[0m" the
// "[" ends the hex escape.
INSTANTIATE_TEST_SUITE_P(Paths, Inexpressible,
                         ::testing::Values(Place{"Newline", "two\nlines/oviquel"},
                                           Place{"CarriageReturn", "cr\r/oviquel"},
                                           Place{"Escape", "esc\x1b[0m/oviquel"},
                                           Place{"Percent", "100%/oviquel"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Autostart, AConfigFolderThatCannotBeMadeIsReportedAndNothingWritten) {
    const fs::path program = Place(root / "bin/oviquel");
    // An ordinary file in the place of the config folder makes creating "autostart" below it fail,
    // even for a user whom permissions would not stop.
    std::ofstream(root / "not a folder") << "a file where the config folder belongs";
    const Outcome on = RunProgram({program.string(), "on"},
                                  {{"XDG_CONFIG_HOME", (root / "not a folder").string()}});
    EXPECT_EQ(on.status, 0) << on.err;
    EXPECT_EQ(on.out, "Failed to find/create autostart run key: 3\n");  // no folder for entries
    // The usual folder is checked too: the failure must not make the program fall back to writing
    // there.
    EXPECT_EQ(Contents(folder), neighbours);
}

TEST_F(Autostart, TickingThatCannotBeWrittenUnticksAndSaysWhere) {
    const fs::path program = Place(root / "bin/oviquel");
    std::ofstream(root / "not a folder") << "a file where the config folder belongs";
    const Outcome tick = RunProgram({program.string(), "tick"},
                                    {{"XDG_CONFIG_HOME", (root / "not a folder").string()}});
    EXPECT_EQ(tick.status, 0);
    // The probe writes the checkbox's state to standard error, apart from the messages on standard
    // output. The box was ticked, but the answer is "unticked", because it follows what was
    // achieved.
    EXPECT_EQ(tick.err, "unticked");
    // Two lines in this order: the failure itself, then its consequence with the full path of the
    // entry, which lies under the config folder given here and not under root/config.
    EXPECT_EQ(tick.out,
              "Failed to find/create autostart run key: 3\n"
              "Autostart stays off: " +
                  (root / "not a folder" / "autostart" / "VireloTool.desktop").string() +
                  " could not be written.\n");
}

TEST_F(Autostart, TickingAndUntickingShowTheEntry) {
    const fs::path program = Place(root / "bin/oviquel");
    const Outcome tick = Probe(program, "tick");
    EXPECT_EQ(tick.out, "");
    EXPECT_EQ(tick.err, "ticked");
    // The shown state is compared with the file itself each time, so a checkbox that merely
    // repeated the request would not be enough.
    EXPECT_TRUE(fs::exists(entry));
    const Outcome untick = Probe(program, "untick");
    EXPECT_EQ(untick.out, "");
    EXPECT_EQ(untick.err, "unticked");
    EXPECT_FALSE(fs::exists(entry));
}

TEST_F(Autostart, TickingOverAnEntryTheDesktopSwitchedOffSwitchesItOn) {
    const fs::path program = Place(root / "bin/oviquel");
    ASSERT_EQ(Probe(program, "on").out, "");
    const std::string written = ReadFile(entry);
    // Appended to the program's own entry, the way a desktop's session settings switch an entry
    // off without removing it.
    std::ofstream(entry, std::ios::app) << "Hidden=true\n";
    const Outcome tick = Probe(program, "tick");
    EXPECT_EQ(tick.out, "");
    EXPECT_EQ(tick.err, "ticked");
    // Byte for byte the first entry again: ticking writes the whole file anew and does not just
    // turn the Hidden line around.
    EXPECT_EQ(ReadFile(entry), written);
}

// What the user's autostart folder holds before a start.
enum class Found {
    nothing,
    here,               // as the program writes it for this executable
    hereReenabled,      // the same, switched off and on again by Xfce (Hidden=false)
    hereWithArguments,  // the hidden start's argument among others
    hereHidden,         // switched off by Xfce's session settings
    // Switched off by X-GNOME-Autostart-enabled=false, where the entry above has Hidden=true.
    hereGnomeDisabled,
    hereEarlier,  // as an earlier version wrote it: no argument, the window shown
    hereEarlierHidden,
    hereOtherArguments,  // arguments, but not the hidden start's
    elsewhere,
};

// And what is there after it.
enum class Left {
    // Compared byte by byte, so rewriting an entry with different text fails even if it would
    // start the same program.
    asItWas,
    nothing,
    written,  // the entry the program writes for this executable
};

// At start, what the checkbox shows and what is left of the entry, for each
// stored choice and each entry found.
struct StartCase {
    const char* name;
    // The probe's command, which carries the stored choice: "start-on", "start-off", or
    // "start-unstored" when nothing was stored.
    const char* command;
    Found found;
    // "ticked" or "unticked", as the probe writes it to standard error.
    const char* shown;
    Left left;
};

// Puts the case's name into GoogleTest's messages.
void PrintTo(const StartCase& c, std::ostream* out) {
    *out << c.name;
}

class AtStart : public Autostart, public ::testing::WithParamInterface<StartCase> {};

TEST_P(AtStart, TheCheckboxShowsTheEntryAndOnlyAWrongOneIsRewritten) {
    const fs::path program = Place(root / "bin/oviquel");
    // Run for every case, even those that start with no entry: the result is the reference for
    // Left::written and the base that the appending cases build on.
    ASSERT_EQ(Probe(program, "on").out, "");
    const std::string written = ReadFile(entry);
    // Cases that open the file with app keep the program's entry and add one line to it. Those
    // that open it without app empty it first and write an entry of their own under the same file
    // name.
    switch (GetParam().found) {
        case Found::nothing:
            fs::remove(entry);
            break;
        case Found::here:
            break;
        case Found::hereReenabled:
            std::ofstream(entry, std::ios::app) << "Hidden=false\n";
            break;
        case Found::hereWithArguments:
            // "--hidden" comes second here, and the entry must still count as right and stay as it
            // is.
            std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Oviquel\nExec=\""
                                 << program.string() << "\" --verbose --hidden\n";
            break;
        case Found::hereEarlier:
        case Found::hereEarlierHidden:
            // One text for both earlier cases, which differ only in the last line. Without it the
            // entry is brought up to date; with Hidden=true it is left alone, since being switched
            // off counts for more than the missing argument.
            std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Oviquel\nExec=\""
                                 << program.string() << "\"\nX-GNOME-Autostart-enabled=true\n"
                                 << (GetParam().found == Found::hereEarlierHidden ? "Hidden=true\n"
                                                                                  : "");
            break;
        case Found::hereOtherArguments:
            // Starts this executable, but would show the window. It is replaced by the program's
            // own entry, so "--verbose" is not kept.
            std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Oviquel\nExec=\""
                                 << program.string() << "\" --verbose\n";
            break;
        case Found::hereHidden:
            std::ofstream(entry, std::ios::app) << "Hidden=true\n";
            break;
        case Found::hereGnomeDisabled:
            std::ofstream(entry, std::ios::app) << "X-GNOME-Autostart-enabled=false\n";
            break;
        case Found::elsewhere:
            // The file has the program's entry name but starts another path, so it is pointed here
            // when "on" is stored and removed otherwise.
            std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=VireloTool\n"
                                    "Exec=/old/place/oviquel\n";
            break;
    }
    // Recorded before the start, which may write, replace or remove the file.
    const bool existed = fs::exists(entry);
    const std::string before = existed ? ReadFile(entry) : "";

    const Outcome start = Probe(program, GetParam().command);
    EXPECT_EQ(start.status, 0);
    // The entry decides over the stored choice. With "start-off" and an entry that ends in
    // Hidden=false, the box shows "ticked" and the file keeps its bytes.
    EXPECT_EQ(start.err, GetParam().shown);
    // Removing or rewriting an entry at start is ordinary work and prints nothing.
    EXPECT_EQ(start.out, "");
    switch (GetParam().left) {
        case Left::asItWas:
            EXPECT_EQ(fs::exists(entry), existed);
            if (existed) {
                EXPECT_EQ(ReadFile(entry), before);
            }
            break;
        case Left::nothing:
            EXPECT_FALSE(fs::exists(entry));
            break;
        case Left::written:
            // Equality with the text that "on" produced shows that the start-up rule and
            // SetAutostart leave the same entry for the same executable.
            EXPECT_EQ(ReadFile(entry), written);
            break;
    }
    // Whatever became of the entry, the foreign files beside it must be as SetUp left them.
    EXPECT_EQ(Neighbours(), neighbours);
}

// The entry is what the session will do, and the desktop's own switch may
// have changed it since the last run: one that starts this executable stays
// as it is and shows on (one without the hidden start's argument, as an
// earlier version wrote it, is given it), one switched off stays off,
// whatever was stored.
// Only a stored "on" writes an entry, where there is none or it starts
// another place; an entry for another place goes otherwise.
INSTANTIATE_TEST_SUITE_P(
    Choices, AtStart,
    ::testing::Values(
        StartCase{"UnstoredKeepsAnEntryForThisExecutable", "start-unstored", Found::here, "ticked",
                  Left::asItWas},
        StartCase{"UnstoredRemovesAnEntryForAnotherPlace", "start-unstored", Found::elsewhere,
                  "unticked", Left::nothing},
        StartCase{"UnstoredWithoutEntry", "start-unstored", Found::nothing, "unticked",
                  Left::nothing},
        StartCase{"UnstoredLeavesASwitchedOffEntry", "start-unstored", Found::hereHidden,
                  "unticked", Left::asItWas},
        StartCase{"StoredOffWithoutEntry", "start-off", Found::nothing, "unticked", Left::nothing},
        StartCase{"StoredOffKeepsAnEntrySwitchedOnAgain", "start-off", Found::hereReenabled,
                  "ticked", Left::asItWas},
        StartCase{"StoredOffRemovesAnEntryForAnotherPlace", "start-off", Found::elsewhere,
                  "unticked", Left::nothing},
        StartCase{"StoredOnWritesIt", "start-on", Found::nothing, "ticked", Left::written},
        StartCase{"StoredOnPointsAnOldEntryHere", "start-on", Found::elsewhere, "ticked",
                  Left::written},
        StartCase{"StoredOnLeavesARightEntryAsItIs", "start-on", Found::hereReenabled, "ticked",
                  Left::asItWas},
        StartCase{"StoredOnLeavesAnEntryWithArgumentsAsItIs", "start-on", Found::hereWithArguments,
                  "ticked", Left::asItWas},
        StartCase{"StoredOnLeavesAHiddenEntryOff", "start-on", Found::hereHidden, "unticked",
                  Left::asItWas},
        StartCase{"StoredOnLeavesAGnomeDisabledEntryOff", "start-on", Found::hereGnomeDisabled,
                  "unticked", Left::asItWas},
        StartCase{"StoredOnBringsAnEarlierEntryUpToDate", "start-on", Found::hereEarlier, "ticked",
                  Left::written},
        StartCase{"UnstoredBringsAnEarlierEntryUpToDate", "start-unstored", Found::hereEarlier,
                  "ticked", Left::written},
        StartCase{"StoredOffBringsAnEarlierEntryUpToDate", "start-off", Found::hereEarlier,
                  "ticked", Left::written},
        StartCase{"StoredOnLeavesAnEarlierEntrySwitchedOffAsItIs", "start-on",
                  Found::hereEarlierHidden, "unticked", Left::asItWas},
        StartCase{"StoredOnGivesAnEntryWithOtherArgumentsTheHiddenStart", "start-on",
                  Found::hereOtherArguments, "ticked", Left::written}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
