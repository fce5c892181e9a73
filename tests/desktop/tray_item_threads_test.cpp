// The tray icon's bus thread and the user-interface thread: clicks on the item
// reach the thread's hooks on the user-interface thread, in order and in the
// form the icon's version asks for. On a session bus of its own (no display
// needed), under ThreadSanitizer.
#include <signal.h>
#include <stdio.h>

#include <chrono>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/system.h"
#include "sni_watcher.h"
#include "tray_item_client.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto timeout = 10s;
constexpr UINT callbackMessage = 0x8001;
constexpr UINT iconId = 420;

// A dbus-daemon of the test's own, stopped by its pid.
class PrivateBus : public testing::Environment {
  public:
    // GoogleTest sets up environments before any fixture is constructed, so the address is in
    // place when TrayItemClient opens its connection.
    void SetUp() override {
        FILE* out = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
        ASSERT_NE(out, nullptr);
        char address[512] = {};
        // The address and the pid come on separate lines, which %s and %d split at white space.
        // The width 511 leaves room for the terminating zero.
        ASSERT_EQ(fscanf(out, "%511s %d", address, &pid), 2);
        pclose(out);
        setenv("DBUS_SESSION_BUS_ADDRESS", address, 1);
    }
    void TearDown() override {
        // The check matters if the start failed: kill with pid 0 would signal the test's whole
        // process group.
        if (pid > 0) kill(pid, SIGTERM);
    }

  private:
    int pid = 0;
};

// Registered during static initialisation, before the tests run; GoogleTest owns the object and
// deletes it.
const testing::Environment* const privateBus = testing::AddGlobalTestEnvironment(new PrivateBus);

// Holds a copy of the message, because the hook's lParam points to a structure that is only valid
// during the call.
struct Seen {
    WPARAM sentByThisThread;
    CWPSTRUCT message;
};

// Has no lock: hook and test body must share a thread. A hook run on the bus thread would be a
// data race here.
std::vector<Seen> seen;

LRESULT CALLBACK RecordingHook(int code, WPARAM wParam, LPARAM lParam) {
    seen.push_back({wParam, *reinterpret_cast<const CWPSTRUCT*>(lParam)});
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

struct ActionCase {
    const char* name;
    const char* method;
    UINT version;
    std::vector<UINT> events;  // what the hook sees, in order, per click
};

void PrintTo(const ActionCase& c, std::ostream* out) {
    *out << c.name;
}

class TrayItemThreadsTest : public testing::TestWithParam<ActionCase> {
  protected:
    // Installs the hook once for all cases; doing it in SetUp would add one per case and record
    // every message several times.
    static void SetUpTestSuite() {
        ASSERT_NE(SetWindowsHookExW(WH_CALLWNDPROC, RecordingHook, nullptr, GetCurrentThreadId()),
                  nullptr);
    }

    void SetUp() override {
        // The list is global and still holds the previous case's messages.
        seen.clear();
        ASSERT_TRUE(watcher.Start());
        record.cbSize = sizeof(NOTIFYICONDATAW);
        // Not a real window, just a value to find again in the recorded messages.
        record.hWnd = reinterpret_cast<HWND>(0x77);
        record.uID = iconId;
        record.uFlags = NIF_MESSAGE | NIF_TIP;
        record.uCallbackMessage = callbackMessage;
        wcscpy(record.szTip, L"uwu");
        ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &record));
    }

    void TearDown() override {
        EXPECT_TRUE(Shell_NotifyIconW(NIM_DELETE, &record));
        // Waits until the item is gone, so the next case cannot pick up this one's.
        EXPECT_TRUE(watcher.WaitForNoItem(timeout));
    }

    // The frame loop's part: run what the bus thread has queued.
    bool DispatchUntilSeen(size_t count) {
        // One dispatch may deliver several messages, so more than count can have arrived on
        // return; the test compares the exact number itself.
        const Clock::time_point deadline = Clock::now() + timeout;
        while (seen.size() < count && Clock::now() < deadline) DispatchPlatformMessages();
        return seen.size() >= count;
    }

    SniWatcher watcher;
    TrayItemClient client;
    NOTIFYICONDATAW record = {};
};

TEST_P(TrayItemThreadsTest, ClicksReachTheHooksInOrderInTheIconsForm) {
    const ActionCase& action = GetParam();
    record.uVersion = action.version;
    ASSERT_TRUE(Shell_NotifyIconW(NIM_SETVERSION, &record));
    const auto item = watcher.WaitForItem(timeout);
    ASSERT_TRUE(item.has_value());

    constexpr int clicks = 20;
    // Each call returns once the item has answered, while its messages wait for the dispatch
    // below. The position differs per click, (7, 107) for click 7, so a message can be matched to
    // its click.
    for (int i = 0; i < clicks; ++i) ASSERT_TRUE(client.Call(*item, action.method, i, 100 + i));
    ASSERT_TRUE(DispatchUntilSeen(clicks * action.events.size()));
    // Catches surplus messages: 20 clicks with two events each must give 40, not 41.
    ASSERT_EQ(seen.size(), clicks * action.events.size());

    for (size_t i = 0; i < seen.size(); ++i) {
        // With three events per click, message 7 belongs to click 2 and is its second event.
        const int click = static_cast<int>(i / action.events.size());
        const UINT event = action.events[i % action.events.size()];
        const CWPSTRUCT& message = seen[i].message;
        SCOPED_TRACE("message " + std::to_string(i));
        // A hook of this kind gets a nonzero wParam for messages sent by the current thread; 0
        // shows that the click came from another one.
        EXPECT_EQ(seen[i].sentByThisThread, WPARAM{0});
        EXPECT_EQ(message.hwnd, record.hWnd);
        EXPECT_EQ(message.message, callbackMessage);
        // Version 4 packs the event and icon id into lParam and the position into wParam. The
        // older form has no position, so there only the sequence of events is checked.
        if (action.version == NOTIFYICON_VERSION_4) {
            EXPECT_EQ(message.lParam, MAKELPARAM(event, iconId));
            EXPECT_EQ(message.wParam, MAKEWPARAM(click, 100 + click));
        } else {
            EXPECT_EQ(message.lParam, static_cast<LPARAM>(event));
            EXPECT_EQ(message.wParam, WPARAM{iconId});
        }
    }
}

// The last argument turns each case's name into part of the test name, so names must be unique and
// made of letters, digits or underscores. ContextMenu differs by version: only version 4 adds
// WM_CONTEXTMENU, giving 60 messages instead of 40.
INSTANTIATE_TEST_SUITE_P(
    Actions, TrayItemThreadsTest,
    testing::Values(
        ActionCase{"ActivateVersion4", "Activate", 4, {WM_LBUTTONDOWN, WM_LBUTTONUP}},
        ActionCase{"ActivateVersion0", "Activate", 0, {WM_LBUTTONDOWN, WM_LBUTTONUP}},
        ActionCase{"SecondaryActivate", "SecondaryActivate", 4, {WM_MBUTTONDOWN, WM_MBUTTONUP}},
        ActionCase{"ContextMenuVersion4",
                   "ContextMenu",
                   4,
                   {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_CONTEXTMENU}},
        ActionCase{"ContextMenuVersion0", "ContextMenu", 0, {WM_RBUTTONDOWN, WM_RBUTTONUP}}),
    [](const testing::TestParamInfo<ActionCase>& info) { return std::string(info.param.name); });

}  // namespace
