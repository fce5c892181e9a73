// The tray icon service under Wine: the icon of a real GLFW window in Wine's
// shell, and its callback message, sent to the window as the shell sends it
// (version 4: the event in the low word of lParam, the icon id in the high
// word, the position in wParam), reaches the handler of that event alone,
// with the position, and nothing does once the icon has been removed; the
// level's picture for the taskbar's look as the registry says, read again on
// WM_SETTINGCHANGE "ImmersiveColorSet" broadcast as Windows does.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win32/win32_system.h"
#include "platform/tray_icon.h"
#include "platform/win32/tray_icon_id.h"

#define GLFW_INCLUDE_NONE
#define GLFW_EXPOSE_NATIVE_WIN32
#include <GLFW/glfw3.h>
#include <GLFW/glfw3native.h>

namespace {

std::vector<std::string> seen;

TrayIconHandlers RecordingHandlers() {
    TrayIconHandlers handlers;
    handlers.onActivate = [](int x, int y) {
        seen.push_back("activate " + std::to_string(x) + " " + std::to_string(y));
    };
    handlers.onMiddleClick = [] { seen.push_back("middle"); };
    handlers.onContextMenu = [](int x, int y) {
        seen.push_back("menu " + std::to_string(x) + " " + std::to_string(y));
    };
    handlers.onScroll = [](int) { seen.push_back("scroll"); };
    handlers.onCommand = [](TrayCommand) { seen.push_back("command"); };
    handlers.onReachabilityChanged = [] { seen.push_back("reachability"); };
    return handlers;
}

class WindowsTrayIcon : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(glfwInit(), GLFW_TRUE);
        glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
        glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
        window = glfwCreateWindow(200, 100, "tray owner", nullptr, nullptr);
        ASSERT_NE(window, nullptr);
    }
    static void TearDownTestSuite() {
        glfwDestroyWindow(window);
        glfwTerminate();
    }

    void SetUp() override {
        seen.clear();
        testing::internal::CaptureStdout();
        AddTrayIcon(window, RecordingHandlers());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "a failure line";
    }
    void TearDown() override { RemoveTrayIcon(); }

    static void Send(UINT message, WORD event, WORD iconId, short x, short y) {
        SendMessageW(glfwGetWin32Window(window), message,
                     MAKEWPARAM(static_cast<WORD>(x), static_cast<WORD>(y)),
                     MAKELPARAM(event, iconId));
    }

    static inline GLFWwindow* window = nullptr;
};

struct EventCase {
    const char* name;
    UINT message;
    WORD event;
    WORD iconId;
    std::vector<std::string> seen;
};

void PrintTo(const EventCase& c, std::ostream* out) {
    *out << c.name;
}

class WindowsTrayIconEvent : public WindowsTrayIcon,
                             public testing::WithParamInterface<EventCase> {};

TEST_P(WindowsTrayIconEvent, ReachesOnlyItsHandlerWithThePosition) {
    const EventCase& event = GetParam();
    // Left of and above the primary monitor, as on a second one.
    Send(event.message, event.event, event.iconId, -5, 700);
    EXPECT_EQ(seen, event.seen);
}

INSTANTIATE_TEST_SUITE_P(
    Events, WindowsTrayIconEvent,
    testing::Values(EventCase{"LeftButtonUp", 0x8001, WM_LBUTTONUP, 420, {"activate -5 700"}},
                    EventCase{"MiddleButtonUp", 0x8001, WM_MBUTTONUP, 420, {"middle"}},
                    EventCase{"ContextMenu", 0x8001, WM_CONTEXTMENU, 420, {"menu -5 700"}},
                    EventCase{"LeftButtonDown", 0x8001, WM_LBUTTONDOWN, 420, {}},
                    EventCase{"MiddleButtonDown", 0x8001, WM_MBUTTONDOWN, 420, {}},
                    EventCase{"RightButtonUp", 0x8001, WM_RBUTTONUP, 420, {}},
                    EventCase{"MouseMove", 0x8001, WM_MOUSEMOVE, 420, {}},
                    EventCase{"AnotherIcon", 0x8001, WM_LBUTTONUP, 421, {}},
                    EventCase{"AnotherMessage", 0x8002, WM_LBUTTONUP, 420, {}}),
    [](const testing::TestParamInfo<EventCase>& info) { return std::string(info.param.name); });

TEST_F(WindowsTrayIcon, NothingReachesTheHandlersOnceTheIconIsRemoved) {
    RemoveTrayIcon();
    Send(0x8001, WM_LBUTTONUP, 420, 1, 2);
    Send(0x8001, WM_MBUTTONUP, 420, 1, 2);
    EXPECT_TRUE(seen.empty());
}

constexpr const wchar_t* personalize =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

// SystemUsesLightTheme as the user's settings leave it: absent, 0 or 1.
class WindowsTrayIconLook : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(glfwInit(), GLFW_TRUE);
        glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
        glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
        window = glfwCreateWindow(200, 100, "tray owner", nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        Forget();
    }
    void TearDown() override {
        RemoveTrayIcon();
        Forget();
        glfwDestroyWindow(window);
        glfwTerminate();
    }

    static void Forget() {
        RegDeleteKeyValueW(HKEY_CURRENT_USER, personalize, L"SystemUsesLightTheme");
    }
    static void Set(DWORD value) {
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, personalize, L"SystemUsesLightTheme",
                                  REG_DWORD, &value, sizeof(value)),
                  ERROR_SUCCESS);
    }
    // As Windows tells every top-level window of a change of the look.
    static void Announce(const wchar_t* area) {
        DWORD_PTR result = 0;
        SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(area),
                            SMTO_ABORTIFHUNG, 5000, &result);
    }

    GLFWwindow* window = nullptr;
};

TEST_F(WindowsTrayIconLook, WithoutTheValueTheTaskbarCountsAsDark) {
    AddTrayIcon(window, RecordingHandlers());
    EXPECT_EQ(TrayIconGroupShown(), 109);  // the program's own, until a level comes
    const WORD levels[] = {120, 121, 122, 123};
    for (int level = 0; level < 4; ++level) {
        SetTrayIconLevel(static_cast<TrayIconLevel>(level));
        EXPECT_EQ(TrayIconGroupShown(), levels[level]) << level;
    }
}

TEST_F(WindowsTrayIconLook, ALightTaskbarAtStartGetsTheDarkGlyphs) {
    Set(1);
    AddTrayIcon(window, RecordingHandlers());
    SetTrayIconLevel(TrayIconLevel::High);
    EXPECT_EQ(TrayIconGroupShown(), 127);
}

TEST_F(WindowsTrayIconLook, FollowsTheValueWhenTheColourSetChanges) {
    AddTrayIcon(window, RecordingHandlers());
    SetTrayIconLevel(TrayIconLevel::Medium);
    ASSERT_EQ(TrayIconGroupShown(), 122);

    Set(1);
    Announce(L"Policy");  // another setting: not read again
    EXPECT_EQ(TrayIconGroupShown(), 122);
    Announce(L"ImmersiveColorSet");
    EXPECT_EQ(TrayIconGroupShown(), 126);
    Set(0);
    Announce(L"ImmersiveColorSet");
    EXPECT_EQ(TrayIconGroupShown(), 122);
    Set(1);
    Announce(L"ImmersiveColorSet");
    Forget();  // taken away: dark again
    Announce(L"ImmersiveColorSet");
    EXPECT_EQ(TrayIconGroupShown(), 122);
}

// The shell always has a notification area.
TEST_F(WindowsTrayIcon, IsAlwaysReachable) {
    EXPECT_TRUE(TrayIconReachable());
}

}  // namespace
