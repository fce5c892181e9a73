// The tray icon of the real program, as a tray host on the session bus of
// scripts/test-env.sh sees it (a small watcher of the test's own), and what it
// does to the program's window under the X server and window manager there.
// Each test runs its own copy of the program in a directory of its own.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/linux/program_resources.h"
#include "sni_watcher.h"
#include "tray_item_client.h"
#include "window_probe.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto startTimeout = 20s;
constexpr auto timeout = 10s;
constexpr const char* dockedSettings =
    "[ApplicationSettings][ApplicationSettings]\ndocked=1\nautostart=0\n";
constexpr const char* noHostLine =
    "No system tray to show the tray icon in: the docked window keeps its taskbar button and "
    "minimises instead of hiding.";

// A command's standard output, without the final line end.
std::string Shell(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof(buffer), pipe) != nullptr) out += buffer;
        pclose(pipe);
    }
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const Clock::time_point deadline = Clock::now() + limit;
    while (!condition()) {
        if (Clock::now() >= deadline) return false;
        usleep(20'000);
    }
    return true;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A copy of the executable beside its fonts, started with its standard output
// and error in files.
class RunningProgram {
  public:
    // environment: NAME=value entries that replace or add to the test's own.
    explicit RunningProgram(const std::string& settings,
                            const std::vector<std::string>& environment = {}) {
        char pattern[] = "/tmp/oviquel-tray-XXXXXX";
        directory = mkdtemp(pattern);
        const fs::path built = OVIQUEL_PROGRAM;
        for (const auto& entry : fs::directory_iterator(built.parent_path())) {
            if (entry.path().extension() == ".ttf") fs::copy(entry.path(), directory);
        }
        fs::copy(built, directory / "oviquel");
        if (!settings.empty()) std::ofstream(directory / "imgui.ini") << settings;

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, (directory / "out").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, (directory / "err").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const std::string path = directory / "oviquel";
        char* const arguments[] = {const_cast<char*>(path.c_str()), nullptr};
        std::vector<std::string> variables = environment;
        for (char** variable = environ; *variable != nullptr; ++variable) {
            const std::string entry = *variable;
            const std::string name = entry.substr(0, entry.find('=') + 1);
            bool replaced = false;
            for (const std::string& own : environment) replaced = replaced || own.starts_with(name);
            if (!replaced) variables.push_back(entry);
        }
        std::vector<char*> pointers;
        for (std::string& variable : variables) pointers.push_back(variable.data());
        pointers.push_back(nullptr);
        if (posix_spawn(&pid, path.c_str(), &actions, nullptr, arguments, pointers.data()) != 0) {
            pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }

    ~RunningProgram() {
        if (pid > 0 && !status) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        fs::remove_all(directory);
    }

    // The exit status, or 128 + the signal that ended it; none while it runs.
    std::optional<int> WaitForExit(std::chrono::milliseconds limit) {
        const Clock::time_point deadline = Clock::now() + limit;
        while (!status && Clock::now() < deadline) {
            int raw = 0;
            if (waitpid(pid, &raw, WNOHANG) == pid) {
                status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            } else {
                usleep(20'000);
            }
        }
        return status;
    }

    std::string Output() const { return ReadFile(directory / "out"); }
    std::string Errors() const { return ReadFile(directory / "err"); }
    fs::path Settings() const { return directory / "imgui.ini"; }

    pid_t pid = -1;

  private:
    fs::path directory;
    std::optional<int> status;
};

class TrayProgramTest : public testing::Test {
  protected:
    // The program with its window up and, with a tray host, its item.
    void Start(const std::string& settings = "", const std::vector<std::string>& environment = {}) {
        program.emplace(settings, environment);
        ASSERT_GT(program->pid, 0);
        window = probe.WaitForWindowOf(program->pid, startTimeout);
        ASSERT_NE(window, None) << "no window; standard error:\n" << program->Errors();
        ASSERT_TRUE(probe.WaitUntil([&] { return IsShown(); }, timeout));
        // Handling events in its frame loop, so past application start, whose
        // own hide and show do not count as losing the focus.
        ASSERT_TRUE(probe.ClientRoundTrip(window));
    }

    void StartWithItem(const std::string& settings = "") {
        ASSERT_TRUE(watcher.Start());
        Start(settings);
        item = watcher.WaitForItem(timeout);
        ASSERT_TRUE(item.has_value()) << "the tray icon did not register";
    }

    void TearDown() override {
        if (HasFailure() && program) {
            std::cout << "program output:\n"
                      << program->Output() << "\nerrors:\n"
                      << program->Errors() << std::endl;
        }
    }

    bool IsShown() { return probe.IsMapped(window) && probe.HasFocus(window); }

    bool IsToolWindow() {
        return probe.HasAtom(window, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_UTILITY") &&
               probe.HasAtom(window, "_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR");
    }

    bool IsNormalWindow() {
        return probe.HasAtom(window, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL") &&
               !probe.HasAtom(window, "_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR");
    }

    WindowProbe probe;
    TrayItemClient client;
    SniWatcher watcher;
    std::optional<RunningProgram> program;
    Window window = None;
    std::optional<std::string> item;
};

// The icon as the item must carry it: A, R, G, B per pixel, in that byte order.
std::vector<uint8_t> NetworkOrderArgb(const IconImage& image) {
    std::vector<uint8_t> argb;
    for (int i = 0; i < image.width * image.height; ++i) {
        const unsigned char* rgba = image.rgba + 4 * i;
        argb.insert(argb.end(), {rgba[3], rgba[0], rgba[1], rgba[2]});
    }
    return argb;
}

TEST_F(TrayProgramTest, RegistersWithItsTooltipIconAndWindow) {
    StartWithItem();
    // The first pass of the frame loop gives the icon the default sink's
    // level (full volume: high) and its tooltip.
    std::optional<std::string> name;
    ASSERT_TRUE(WaitFor(
        [&] {
            name = client.GetString(*item, "IconName");
            return name && !name->empty();
        },
        timeout));
    EXPECT_TRUE(*name == "audio-volume-high-symbolic" || *name == "audio-volume-high") << *name;
    const auto toolTip = client.GetToolTip(*item);
    ASSERT_TRUE(toolTip.has_value());
    EXPECT_EQ(toolTip->title, "Test Sink 1: 100%");

    // No portal says otherwise: the pictures for a dark panel, every size.
    std::vector<std::vector<uint8_t>> expected;
    for (int i = 0; i < trayIconImageCount; ++i) {
        const TrayIconImage& image = trayIconImages[i];
        if (image.level == 3 && !image.forLightPanel) {
            expected.push_back(NetworkOrderArgb(image.image));
        }
    }
    ASSERT_FALSE(expected.empty());
    const auto pixmaps = client.GetPixmaps(*item, "IconPixmap");
    ASSERT_TRUE(pixmaps.has_value());
    ASSERT_EQ(pixmaps->size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_TRUE((*pixmaps)[i].bytes == expected[i])
            << "pixmap " << i << " is not the high level's in ARGB32 network byte order";
    }

    EXPECT_EQ(client.GetString(*item, "Title"), "Oviquel");
    EXPECT_EQ(client.GetString(*item, "Category"), "ApplicationStatus");
    EXPECT_EQ(client.GetString(*item, "Status"), "Active");
    EXPECT_EQ(client.GetBool(*item, "ItemIsMenu"), false);  // a left click is an Activate
    EXPECT_EQ(client.GetInt(*item, "WindowId"), static_cast<int32_t>(window));
}

// The window icons: 64 pixels for the big one, 32 for both small ones.
TEST_F(TrayProgramTest, WindowCarriesTheProgramIconInBothSizes) {
    Start();
    const std::vector<WindowIcon> icons = probe.Icons(window);
    ASSERT_EQ(icons.size(), 2u);
    for (const WindowIcon& shown : icons) {
        SCOPED_TRACE(shown.width);
        const IconImage* icon = ProgramIconImage(shown.width);
        ASSERT_NE(icon, nullptr);
        ASSERT_EQ(shown.height, icon->height);
        std::vector<uint32_t> expected;
        for (int i = 0; i < icon->width * icon->height; ++i) {
            const unsigned char* rgba = icon->rgba + 4 * i;
            expected.push_back(uint32_t{rgba[3]} << 24 | uint32_t{rgba[0]} << 16 |
                               uint32_t{rgba[1]} << 8 | rgba[2]);
        }
        EXPECT_TRUE(shown.pixels == expected);
    }
    EXPECT_NE(icons[0].width, icons[1].width);
    EXPECT_EQ(icons[0].width + icons[1].width, 96);  // 64 and 32
}

TEST_F(TrayProgramTest, ActivateBringsTheHiddenDockedWindowBack) {
    StartWithItem(dockedSettings);
    ASSERT_TRUE(IsToolWindow());
    probe.OpenOtherWindow();
    ASSERT_TRUE(probe.WaitUntil([&] { return !probe.IsMapped(window); }, timeout))
        << "the docked window did not hide when the focus moved away";

    ASSERT_TRUE(client.Call(*item, "Activate"));
    EXPECT_TRUE(probe.WaitUntil([&] { return IsShown(); }, timeout));
    EXPECT_TRUE(IsToolWindow());
}

// A middle click on the icon, as a tray host sends it.
TEST_F(TrayProgramTest, SecondaryActivateMutesAndUnmutesTheDefaultSink) {
    StartWithItem();
    const std::string sink = Shell("pactl get-default-sink");
    const std::string mute = "pactl get-sink-mute " + sink;
    ASSERT_EQ(Shell(mute), "Mute: no");

    ASSERT_TRUE(client.Call(*item, "SecondaryActivate"));
    EXPECT_TRUE(WaitFor([&] { return Shell(mute) == "Mute: yes"; }, timeout)) << Shell(mute);
    ASSERT_TRUE(client.Call(*item, "SecondaryActivate"));
    EXPECT_TRUE(WaitFor([&] { return Shell(mute) == "Mute: no"; }, timeout)) << Shell(mute);
}

// A wheel step over the icon, as a tray host sends it: 120 a notch, up
// positive.
TEST_F(TrayProgramTest, ScrollStepsTheDefaultSinksVolume) {
    StartWithItem();
    const std::string sink = Shell("pactl get-default-sink");
    const std::string volume = "pactl get-sink-volume " + sink + " | grep -o '[0-9]*%' | head -1";
    ASSERT_EQ(Shell(volume), "100%");

    ASSERT_TRUE(client.Scroll(*item, -120, "vertical"));
    EXPECT_TRUE(WaitFor([&] { return Shell(volume) == "98%"; }, timeout)) << Shell(volume);
    ASSERT_TRUE(client.Scroll(*item, -240, "vertical"));
    EXPECT_TRUE(WaitFor([&] { return Shell(volume) == "94%"; }, timeout)) << Shell(volume);
    ASSERT_TRUE(client.Scroll(*item, 120, "horizontal"));
    ASSERT_TRUE(client.Scroll(*item, 120, "vertical"));
    EXPECT_TRUE(WaitFor([&] { return Shell(volume) == "96%"; }, timeout)) << Shell(volume);
    Shell("pactl set-sink-volume " + sink + " 100%");
}

TEST_F(TrayProgramTest, MenuListsItsFiveEntriesWithTheSwitchesChecked) {
    StartWithItem(dockedSettings);
    const std::optional<std::string> path = client.GetObjectPath(*item, "Menu");
    ASSERT_TRUE(path.has_value());
    const auto menu = client.GetMenu(*item, *path);
    ASSERT_TRUE(menu.has_value());
    const std::vector<TrayMenuItemView> expected{
        {1, "Show", "", -1},
        {2, "Docked", "checkmark", 1},
        {3, "Autostart", "checkmark", 0},
        {4, "Show Disabled Devices", "checkmark", 0},
        {5, "Quit", "", -1},
    };
    EXPECT_TRUE(*menu == expected);

    // A switch clicked in the menu changes, and so does its checkmark.
    ASSERT_TRUE(client.ClickMenuItem(*item, *path, 4));
    EXPECT_TRUE(WaitFor(
        [&] {
            const auto now = client.GetMenu(*item, *path);
            return now && now->size() == 5 && (*now)[3].toggleState == 1;
        },
        timeout));
}

// "Quit" ends the program as "x" does.
TEST_F(TrayProgramTest, QuitFromTheMenuRemovesTheIconAndWritesTheSettings) {
    StartWithItem();
    const std::optional<std::string> path = client.GetObjectPath(*item, "Menu");
    ASSERT_TRUE(path.has_value());
    ASSERT_TRUE(client.ClickMenuItem(*item, *path, 5));
    EXPECT_EQ(program->WaitForExit(timeout), 0);
    EXPECT_TRUE(watcher.WaitForNoItem(timeout)) << "the tray icon is still registered";
    EXPECT_NE(ReadFile(program->Settings()).find("[ApplicationSettings][ApplicationSettings]"),
              std::string::npos);
}

TEST_F(TrayProgramTest, RegistersAgainWhenTheWatcherComesBack) {
    StartWithItem();
    watcher.Stop();
    SniWatcher restarted;
    ASSERT_TRUE(restarted.Start());
    EXPECT_EQ(restarted.WaitForItem(timeout), item);
}

enum class Ending { CloseRequest, Sigterm, Sigint, Sighup };

struct EndingCase {
    const char* name;
    Ending ending;
};

void PrintTo(const EndingCase& c, std::ostream* out) {
    *out << c.name;
}

class TrayProgramEndingTest : public TrayProgramTest,
                              public testing::WithParamInterface<EndingCase> {};

// Ended from a taskbar or by a signal, the program shuts down as its close
// button does it.
TEST_P(TrayProgramEndingTest, RemovesItsIconAndWritesTheSettings) {
    StartWithItem();
    switch (GetParam().ending) {
        case Ending::CloseRequest:
            probe.RequestClose(window);
            break;
        case Ending::Sigterm:
            kill(program->pid, SIGTERM);
            break;
        case Ending::Sigint:
            kill(program->pid, SIGINT);
            break;
        case Ending::Sighup:  // the session ends: a logout, a closed terminal
            kill(program->pid, SIGHUP);
            break;
    }
    EXPECT_EQ(program->WaitForExit(timeout), 0);
    EXPECT_TRUE(watcher.WaitForNoItem(timeout)) << "the tray icon is still registered";
    EXPECT_NE(ReadFile(program->Settings()).find("[ApplicationSettings][ApplicationSettings]"),
              std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Endings, TrayProgramEndingTest,
                         testing::Values(EndingCase{"CloseRequest", Ending::CloseRequest},
                                         EndingCase{"Sigterm", Ending::Sigterm},
                                         EndingCase{"Sigint", Ending::Sigint},
                                         EndingCase{"Sighup", Ending::Sighup}),
                         [](const testing::TestParamInfo<EndingCase>& info) {
                             return std::string(info.param.name);
                         });

// A switch from the tray menu while the docked window is hidden, and so no
// frame is drawn, reaches the file at once, not when the window next shows.
TEST_F(TrayProgramTest, AChangeFromTheMenuWhileHiddenIsWrittenAtOnce) {
    StartWithItem(dockedSettings);
    probe.OpenOtherWindow();
    ASSERT_TRUE(probe.WaitUntil([&] { return !probe.IsMapped(window); }, timeout));
    const std::optional<std::string> path = client.GetObjectPath(*item, "Menu");
    ASSERT_TRUE(path.has_value());
    ASSERT_TRUE(client.ClickMenuItem(*item, *path, 4));  // "Show Disabled Devices"
    EXPECT_TRUE(WaitFor(
        [&] {
            return ReadFile(program->Settings()).find("showDisabledDevices=1\n") !=
                   std::string::npos;
        },
        timeout))
        << ReadFile(program->Settings());
    EXPECT_FALSE(probe.IsMapped(window));
}

// An X server of the test's own, which it can end.
class PrivateXServer {
  public:
    bool Start() {
        int fds[2];
        if (pipe(fds) != 0) return false;
        const std::string fd = std::to_string(fds[1]);
        const char* arguments[] = {"Xvfb",        "-displayfd", fd.c_str(), "-screen", "0",
                                   "1280x800x24", "-nolisten",  "tcp",      nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int spawned = posix_spawnp(&pid, "Xvfb", &actions, nullptr,
                                         const_cast<char* const*>(arguments), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (spawned != 0) {
            pid = -1;
            close(fds[0]);
            return false;
        }
        // The server writes its display number once it listens.
        char number[16] = {};
        const ssize_t n = read(fds[0], number, sizeof(number) - 1);
        close(fds[0]);
        if (n <= 0) return false;
        display = ":" + std::string(number, static_cast<size_t>(n));
        while (!display.empty() && display.back() == '\n') display.pop_back();
        return true;
    }
    void Stop() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
    ~PrivateXServer() { Stop(); }

    std::string display;

  private:
    pid_t pid = -1;
};

// The X server goes with a change not yet written: the program writes it
// before it ends. Unsaved, because the file's place was taken by a folder
// when the change came; the folder is gone again when the server goes.
TEST_F(TrayProgramTest, LosingTheDisplayWritesWhatIsUnsaved) {
    PrivateXServer server;
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(watcher.Start());
    program.emplace("", std::vector<std::string>{"DISPLAY=" + server.display});
    ASSERT_GT(program->pid, 0);
    item = watcher.WaitForItem(startTimeout);
    ASSERT_TRUE(item.has_value()) << "the tray icon did not register";
    const std::optional<std::string> path = client.GetObjectPath(*item, "Menu");
    ASSERT_TRUE(path.has_value());
    // The menu has its entries once the settings are loaded.
    ASSERT_TRUE(WaitFor(
        [&] {
            const auto menu = client.GetMenu(*item, *path);
            return menu && menu->size() == 5;
        },
        timeout));

    std::error_code ignored;
    fs::remove(program->Settings(), ignored);
    ASSERT_TRUE(fs::create_directory(program->Settings()));
    ASSERT_TRUE(client.ClickMenuItem(*item, *path, 4));  // "Show Disabled Devices"
    ASSERT_TRUE(WaitFor(
        [&] { return program->Output().find("Failed to save settings to") != std::string::npos; },
        timeout))
        << program->Output();
    ASSERT_TRUE(fs::remove(program->Settings()));

    server.Stop();
    EXPECT_EQ(program->WaitForExit(timeout), 1);
    EXPECT_NE(ReadFile(program->Settings()).find("showDisabledDevices=1\n"), std::string::npos)
        << ReadFile(program->Settings());
    EXPECT_NE(program->Output().find("Lost the connection to the display " + server.display),
              std::string::npos)
        << program->Output();
}

struct NoHostCase {
    const char* name;
    bool watcherWithoutHost;  // a watcher on the bus, but nothing shows its items
    bool sessionBus = true;
};

void PrintTo(const NoHostCase& c, std::ostream* out) {
    *out << c.name;
}

class TrayProgramNoHostTest : public TrayProgramTest,
                              public testing::WithParamInterface<NoHostCase> {};

// Without a tray host nothing could bring a hidden window back, so the docked
// window stays a normal one that minimises to the taskbar, and the program
// says why. Once a tray host comes, the tray icon takes over.
TEST_P(TrayProgramNoHostTest, DockedWindowMinimisesToTheTaskbarUntilATrayHostComes) {
    SniWatcher hostless(false);
    if (GetParam().watcherWithoutHost) {
        ASSERT_TRUE(hostless.Start());
    }
    std::vector<std::string> environment;
    if (!GetParam().sessionBus) {
        environment.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus");
    }
    Start(dockedSettings, environment);
    EXPECT_NE(program->Output().find(noHostLine), std::string::npos) << program->Output();
    EXPECT_TRUE(IsNormalWindow());

    probe.OpenOtherWindow();
    ASSERT_TRUE(probe.WaitUntil([&] { return probe.IsIconic(window); }, timeout))
        << "the docked window did not minimise when the focus moved away";
    EXPECT_TRUE(IsNormalWindow()) << "minimised, it has left the taskbar";
    probe.ActivateFromTaskbar(window);
    ASSERT_TRUE(probe.WaitUntil([&] { return IsShown(); }, timeout))
        << "the taskbar could not bring the window back";

    if (!GetParam().sessionBus) return;
    hostless.Stop();
    ASSERT_TRUE(watcher.Start());
    EXPECT_TRUE(watcher.WaitForItem(timeout).has_value());
    EXPECT_TRUE(probe.WaitUntil([&] { return IsToolWindow(); }, timeout))
        << "with a tray host, the docked window still has its taskbar button";
}

INSTANTIATE_TEST_SUITE_P(Hosts, TrayProgramNoHostTest,
                         testing::Values(NoHostCase{"NoWatcher", false},
                                         NoHostCase{"WatcherWithoutHost", true},
                                         NoHostCase{"NoSessionBus", false, false}),
                         [](const testing::TestParamInfo<NoHostCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
