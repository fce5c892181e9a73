// The tray icon service on a session bus of the test's own (no display
// needed), under ThreadSanitizer: what a tray host does to the item reaches
// the handlers on the user-interface thread, in order, with what the host
// gave; a host that comes or goes is told; nothing queued for a removed icon
// runs.
#include <signal.h>
#include <stdio.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include "platform/linux/program_resources.h"
#include "platform/tray_icon.h"
#include "platform/ui_messages.h"
#include "sni_watcher.h"
#include "tray_item_client.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto timeout = 10s;

// A dbus-daemon of the test's own, stopped by its pid.
class PrivateBus : public testing::Environment {
  public:
    void SetUp() override {
        // A session bus that starts no services on demand: a desktop portal
        // installed here would otherwise come up, asked by the item, and
        // take the name the tests' own portal wants.
        char config[] = "/tmp/oviquel-bus-XXXXXX";
        const int fd = mkstemp(config);
        ASSERT_GE(fd, 0);
        const std::string text =
            "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
            "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
            "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>";
        ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        close(fd);
        FILE* out = popen(("dbus-daemon --config-file=" + std::string(config) +
                           " --fork --print-address=1 --print-pid=1")
                              .c_str(),
                          "r");
        ASSERT_NE(out, nullptr);
        char address[512] = {};
        ASSERT_EQ(fscanf(out, "%511s %d", address, &pid), 2);
        pclose(out);
        unlink(config);
        setenv("DBUS_SESSION_BUS_ADDRESS", address, 1);
    }
    void TearDown() override {
        if (pid > 0) kill(pid, SIGTERM);
    }

  private:
    int pid = 0;
};

const testing::Environment* const privateBus = testing::AddGlobalTestEnvironment(new PrivateBus);

// What the handlers saw, each on the thread it ran on.
std::vector<std::string> seen;
bool offTheUiThread = false;
std::thread::id uiThread;

void See(std::string event) {
    if (std::this_thread::get_id() != uiThread) offTheUiThread = true;
    seen.push_back(std::move(event));
}

TrayIconHandlers RecordingHandlers() {
    TrayIconHandlers handlers;
    handlers.onActivate = [](int x, int y) {
        See("activate " + std::to_string(x) + " " + std::to_string(y));
    };
    handlers.onMiddleClick = [] { See("middle"); };
    handlers.onContextMenu = [](int x, int y) {
        See("menu " + std::to_string(x) + " " + std::to_string(y));
    };
    handlers.onScroll = [](int steps) { See("scroll " + std::to_string(steps)); };
    handlers.onCommand = [](TrayCommand command) {
        See("command " + std::to_string(static_cast<int>(command)));
    };
    handlers.onReachabilityChanged = [] { See(TrayIconReachable() ? "reachable" : "unreachable"); };
    return handlers;
}

class TrayIconThreadsTest : public testing::Test {
  protected:
    void SetUp() override {
        uiThread = std::this_thread::get_id();
        seen.clear();
        offTheUiThread = false;
        ASSERT_TRUE(watcher.Start());
        AddTrayIcon(nullptr, RecordingHandlers());
        const auto found = watcher.WaitForItem(timeout);
        ASSERT_TRUE(found.has_value()) << "the item did not register";
        item = *found;
        // The first registration's own news.
        ASSERT_TRUE(DispatchUntilSeen(1));
        ASSERT_EQ(seen, std::vector<std::string>{"reachable"});
        seen.clear();
    }

    void TearDown() override {
        RemoveTrayIcon();
        EXPECT_TRUE(watcher.WaitForNoItem(timeout));
        EXPECT_FALSE(offTheUiThread) << "a handler ran on the bus thread";
    }

    // The frame loop's part: run what the bus thread has queued.
    template <typename Condition>
    bool DispatchUntil(Condition condition) {
        const Clock::time_point deadline = Clock::now() + timeout;
        while (!condition() && Clock::now() < deadline) {
            DispatchPlatformMessages();
            std::this_thread::sleep_for(1ms);
        }
        return condition();
    }
    bool DispatchUntilSeen(size_t count) {
        return DispatchUntil([count] { return seen.size() >= count; });
    }

    SniWatcher watcher;
    TrayItemClient client;
    std::string item;
};

struct ActionCase {
    const char* name;
    const char* method;
    const char* event;  // what the handler sees, before the position
    bool withPosition;
};

void PrintTo(const ActionCase& c, std::ostream* out) {
    *out << c.name;
}

class TrayIconActionTest : public TrayIconThreadsTest,
                           public testing::WithParamInterface<ActionCase> {};

TEST_P(TrayIconActionTest, ReachesItsHandlerInOrderWithThePosition) {
    const ActionCase& action = GetParam();
    constexpr int clicks = 20;
    for (int i = 0; i < clicks; ++i) ASSERT_TRUE(client.Call(item, action.method, i, 100 + i));
    ASSERT_TRUE(DispatchUntilSeen(clicks));
    ASSERT_EQ(seen.size(), size_t{clicks});
    for (int i = 0; i < clicks; ++i) {
        std::string expected = action.event;
        if (action.withPosition)
            expected += " " + std::to_string(i) + " " + std::to_string(100 + i);
        EXPECT_EQ(seen[static_cast<size_t>(i)], expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Actions, TrayIconActionTest,
    testing::Values(ActionCase{"Activate", "Activate", "activate", true},
                    ActionCase{"SecondaryActivate", "SecondaryActivate", "middle", false},
                    ActionCase{"ContextMenu", "ContextMenu", "menu", true}),
    [](const testing::TestParamInfo<ActionCase>& info) { return std::string(info.param.name); });

// Hosts send 120 a notch, some less for a finer wheel; up is positive.
TEST_F(TrayIconThreadsTest, VerticalScrollsComeAsStepsAndOthersNotAtAll) {
    struct Scroll {
        int delta;
        const char* orientation;
    };
    // "Vertical" as KDE's system tray spells it.
    const Scroll scrolls[] = {{120, "vertical"}, {-240, "vertical"}, {30, "vertical"},
                              {-1, "vertical"},  {0, "vertical"},    {120, "horizontal"},
                              {360, "vertical"}, {120, "Vertical"},  {120, "Horizontal"}};
    for (const Scroll& scroll : scrolls)
        ASSERT_TRUE(client.Scroll(item, scroll.delta, scroll.orientation));
    ASSERT_TRUE(DispatchUntilSeen(6));
    DispatchPlatformMessages();
    EXPECT_EQ(seen, (std::vector<std::string>{"scroll 1", "scroll -2", "scroll 1", "scroll -1",
                                              "scroll 3", "scroll 1"}));
}

// Which desktop's tray the watcher belongs to decides the wheel's sign. The
// watcher here is the test's own, in this process: named as each desktop's
// watcher process is named (this being no GNOME or KDE session), it stands in
// for that desktop's; the Xfce panel's own is tested in tray_host_icon_test.sh.
struct HostCase {
    const char* process;
    int wheelUp;  // the delta that host sends for one notch up
};

void PrintTo(const HostCase& c, std::ostream* out) {
    *out << c.process;
}

class TrayIconHostTest : public TrayIconThreadsTest,
                         public testing::WithParamInterface<HostCase> {};

TEST_P(TrayIconHostTest, WheelUpIsAStepUpWhateverTheHostsSign) {
    char ownName[16] = {};
    prctl(PR_GET_NAME, ownName);
    prctl(PR_SET_NAME, GetParam().process);
    // Registering again makes the item look at the watcher again.
    const int before = watcher.Registrations();
    watcher.Stop();
    ASSERT_TRUE(DispatchUntilSeen(1));
    ASSERT_TRUE(watcher.Start());
    const Clock::time_point deadline = Clock::now() + timeout;
    while (watcher.Registrations() == before && Clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    prctl(PR_SET_NAME, ownName);
    ASSERT_GT(watcher.Registrations(), before);
    ASSERT_TRUE(DispatchUntilSeen(2));  // unreachable, reachable
    seen.clear();

    ASSERT_TRUE(client.Scroll(item, GetParam().wheelUp, "vertical"));
    ASSERT_TRUE(client.Scroll(item, -2 * GetParam().wheelUp, "vertical"));
    ASSERT_TRUE(DispatchUntilSeen(2));
    EXPECT_EQ(seen, (std::vector<std::string>{"scroll 1", "scroll -2"}));
}

INSTANTIATE_TEST_SUITE_P(Hosts, TrayIconHostTest,
                         testing::Values(HostCase{"panel-1-systray", -1},  // Xfce, as a plugin
                                         HostCase{"xfce4-panel", -1},      // Xfce, inside
                                         HostCase{"gnome-shell", -1},      // AppIndicator
                                         HostCase{"kded5", 120},           // KDE Plasma 5
                                         HostCase{"kded6", 120},           // KDE Plasma 6
                                         HostCase{"elsewhere", 120}),      // the protocol's own
                         [](const testing::TestParamInfo<HostCase>& info) {
                             std::string name = info.param.process;
                             for (char& c : name) {
                                 if (c == '-') c = '_';
                             }
                             return name;
                         });

TEST_F(TrayIconThreadsTest, MenuShowsTheEntriesAndAClickedOneIsItsCommand) {
    SetTrayMenuEntries(
        {{TrayCommand::Show, "Show", false, false}, {TrayCommand::Docked, "Docked", true, true}});
    const std::optional<std::string> path = client.GetObjectPath(item, "Menu");
    ASSERT_TRUE(path.has_value());
    const auto menu = client.GetMenu(item, *path);
    ASSERT_TRUE(menu.has_value());
    EXPECT_TRUE(*menu == (std::vector<TrayMenuItemView>{{1, "Show", "", -1},
                                                        {2, "Docked", "checkmark", 1}}));
    ASSERT_TRUE(client.ClickMenuItem(item, *path, 2));
    ASSERT_TRUE(DispatchUntilSeen(1));
    EXPECT_EQ(seen, std::vector<std::string>{"command 2"});
}

TEST_F(TrayIconThreadsTest, ToolTipIsTheProgramsUntilReplaced) {
    auto toolTip = client.GetToolTip(item);
    ASSERT_TRUE(toolTip.has_value());
    EXPECT_EQ(toolTip->title, "uwu");
    SetTrayIconToolTip("Speakers, 40%");
    const Clock::time_point deadline = Clock::now() + timeout;
    do {
        toolTip = client.GetToolTip(item);
    } while (toolTip && toolTip->title != "Speakers, 40%" && Clock::now() < deadline);
    ASSERT_TRUE(toolTip.has_value());
    EXPECT_EQ(toolTip->title, "Speakers, 40%");
}

// The watcher's restart is a tray host restarting: the item registers again
// by itself.
TEST_F(TrayIconThreadsTest, AHostThatGoesAndComesBackIsToldAndTheItemRegistersAgain) {
    watcher.Stop();
    ASSERT_TRUE(DispatchUntilSeen(1));
    EXPECT_EQ(seen, std::vector<std::string>{"unreachable"});
    EXPECT_FALSE(TrayIconReachable());

    ASSERT_TRUE(watcher.Start());
    EXPECT_EQ(watcher.WaitForItem(timeout), item);
    ASSERT_TRUE(DispatchUntilSeen(2));
    EXPECT_EQ(seen[1], "reachable");
}

TEST_F(TrayIconThreadsTest, NothingQueuedForARemovedIconRuns) {
    // Answered once the bus thread has queued the event.
    ASSERT_TRUE(client.Call(item, "Activate", 1, 2));
    RemoveTrayIcon();
    DispatchPlatformMessages();
    EXPECT_TRUE(seen.empty());
}

}  // namespace

namespace {

// A settings portal with ReadOne, on a connection and thread of its own.
// Debian 12's real portal (tray_host_icon_test.sh) has Read only: this
// stands in for the newer ones, which no package here provides.
class SettingsPortalStub {
  public:
    explicit SettingsPortalStub(uint32_t scheme) : scheme(scheme) {}
    ~SettingsPortalStub() {
        stop = true;
        if (thread.joinable()) thread.join();
        sd_bus_flush_close_unref(bus);
    }

    bool Start() {
        if (sd_bus_open_user(&bus) < 0 ||
            sd_bus_add_object_vtable(bus, nullptr, "/org/freedesktop/portal/desktop",
                                     "org.freedesktop.portal.Settings", vtable, this) < 0 ||
            sd_bus_request_name(bus, "org.freedesktop.portal.Desktop", 0) < 0) {
            return false;
        }
        thread = std::thread([this] {
            while (!stop) {
                if (const uint32_t next = pending.exchange(0); next != 0) {
                    scheme = next;
                    sd_bus_emit_signal(bus, "/org/freedesktop/portal/desktop",
                                       "org.freedesktop.portal.Settings", "SettingChanged", "ssv",
                                       "org.freedesktop.appearance", "color-scheme", "u", next);
                }
                while (sd_bus_process(bus, nullptr) > 0) {
                }
                sd_bus_wait(bus, 20'000);
            }
        });
        return true;
    }
    // As the portal tells of a change the user made.
    void Change(uint32_t next) { pending = next; }

  private:
    static int ReadOne(sd_bus_message* call, void* userdata, sd_bus_error* error) {
        const char* space = nullptr;
        const char* key = nullptr;
        if (sd_bus_message_read(call, "ss", &space, &key) < 0) return -EINVAL;
        if (std::string(space) != "org.freedesktop.appearance" ||
            std::string(key) != "color-scheme") {
            return sd_bus_error_set(error, "org.freedesktop.portal.Error.NotFound", "no such key");
        }
        return sd_bus_reply_method_return(
            call, "v", "u", static_cast<SettingsPortalStub*>(userdata)->scheme.load());
    }
    static constexpr sd_bus_vtable vtable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("ReadOne", "ss", "v", ReadOne, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_SIGNAL("SettingChanged", "ssv", 0),
        SD_BUS_VTABLE_END,
    };

    std::atomic<uint32_t> scheme;
    std::atomic<uint32_t> pending{0};
    std::atomic<bool> stop{false};
    sd_bus* bus = nullptr;
    std::thread thread;
};

// The level's own pixmaps for that panel, in ARGB32 network byte order.
std::vector<std::vector<uint8_t>> LevelPixmaps(TrayIconLevel level, bool lightPanel) {
    std::vector<std::vector<uint8_t>> pixmaps;
    for (int i = 0; i < trayIconImageCount; ++i) {
        const TrayIconImage& image = trayIconImages[i];
        if (image.level != static_cast<int>(level) || image.forLightPanel != lightPanel) continue;
        std::vector<uint8_t> argb;
        for (int p = 0; p < image.image.width * image.image.height; ++p) {
            const unsigned char* rgba = image.image.rgba + 4 * p;
            argb.insert(argb.end(), {rgba[3], rgba[0], rgba[1], rgba[2]});
        }
        pixmaps.push_back(std::move(argb));
    }
    return pixmaps;
}

TEST_F(TrayIconThreadsTest, LevelPicturesFollowThePortalsColorScheme) {
    const auto shown = [&] {
        std::vector<std::vector<uint8_t>> bytes;
        for (const TrayPixmap& pixmap :
             client.GetPixmaps(item, "IconPixmap").value_or(std::vector<TrayPixmap>{})) {
            bytes.push_back(pixmap.bytes);
        }
        return bytes;
    };
    const auto waitFor = [&](const std::vector<std::vector<uint8_t>>& expected) {
        const Clock::time_point deadline = Clock::now() + timeout;
        while (shown() != expected && Clock::now() < deadline) std::this_thread::sleep_for(5ms);
        return shown() == expected;
    };
    SetTrayIconLevel(TrayIconLevel::Medium);
    const std::optional<std::string> name = client.GetString(item, "IconName");
    EXPECT_TRUE(name == "audio-volume-medium" || name == "audio-volume-medium-symbolic")
        << name.value_or("none");
    // No portal yet: a dark panel's.
    EXPECT_TRUE(waitFor(LevelPixmaps(TrayIconLevel::Medium, false)));

    // A portal comes, preferring light (2): read with ReadOne.
    SettingsPortalStub portal(2);
    ASSERT_TRUE(portal.Start());
    EXPECT_TRUE(waitFor(LevelPixmaps(TrayIconLevel::Medium, true)))
        << "the pixmaps did not turn to a light panel's";
    SetTrayIconLevel(TrayIconLevel::Muted);
    EXPECT_TRUE(waitFor(LevelPixmaps(TrayIconLevel::Muted, true)));
    // The user now prefers dark (1).
    portal.Change(1);
    EXPECT_TRUE(waitFor(LevelPixmaps(TrayIconLevel::Muted, false)))
        << "the pixmaps did not follow SettingChanged";
}

}  // namespace
