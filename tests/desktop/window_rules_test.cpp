// The docked and undocked window rules on a real GLFW window with the real
// desktop code and ImGui's GLFW backend installed before it, as the window
// host does, under the X server and window manager of scripts/test-env.sh,
// with a tray host on its session bus. The test runs the frame loop itself:
// GLFW's events, the platform's messages, and what the draw callback does
// for these rules (clearing suppressFocusHide at the start of each frame).
#include <chrono>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "desktop/application_data.h"
#include "desktop/tray_icon.h"
#include "desktop/window_behaviour.h"
#include "platform/ui_messages.h"
#include "platform/window_style.h"
#include "sni_watcher.h"
#include "tray_item_client.h"
#include "window_probe.h"

// GLFW's X11 access; its own header also wants the XRandR headers.
extern "C" Window glfwGetX11Window(GLFWwindow* window);

namespace {

using namespace std::chrono_literals;

constexpr auto timeout = 5s;

SniWatcher* watcher = nullptr;

// GLFW and the tray host last the whole run, as in the program.
class DesktopEnvironment : public testing::Environment {
  public:
    void SetUp() override {
        ASSERT_EQ(glfwInit(), GLFW_TRUE);
        watcher = new SniWatcher();
        ASSERT_TRUE(watcher->Start());
    }
    void TearDown() override {
        delete watcher;
        glfwTerminate();
    }
};

const testing::Environment* const desktopEnvironment =
    testing::AddGlobalTestEnvironment(new DesktopEnvironment);

// One pass of the frame loop, as far as the window rules go: the draw
// callback also looks whether a window put away is shown again.
GLFWwindow* framedWindow = nullptr;
void Frame() {
    glfwWaitEventsTimeout(0.02);
    DispatchPlatformMessages();
    if (framedWindow != nullptr) FollowShownAgain(framedWindow);
    suppressFocusHide = false;
}

class WindowRulesTest : public testing::Test {
  protected:
    // The window as application start leaves it: icons, tray icon, callbacks,
    // then the style, which shows it.
    void Open(bool docked) {
        glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
        glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
        window = glfwCreateWindow(600, 400, "Oviquel", nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        xid = glfwGetX11Window(window);
        drawData.window = window;
        framedWindow = window;
        appData.docked = docked;  // no devices: a middle click changes nothing
        ImGui::CreateContext();
        ImGui_ImplGlfw_InitForVulkan(window, true);

        SetProgramWindowIcon(window);
        SetUpTrayIcon(drawData, appData);
        InstallWindowCallbacks(drawData, appData);
        ApplyDockedStyle(drawData, appData);

        ASSERT_TRUE(probe.WaitUntil([&] { return IsShown(); }, timeout, Frame))
            << "the window did not come up with the focus";
        item = watcher->WaitForItem(timeout);
        ASSERT_TRUE(item.has_value()) << "the tray icon did not register";
        Frame();  // what adding the tray icon queued
    }

    void TearDown() override {
        if (window != nullptr) {
            RemoveWindowCallbacks(drawData);
            TearDownTrayIcon();
            ImGui_ImplGlfw_Shutdown();
            ImGui::DestroyContext();
            framedWindow = nullptr;
            glfwDestroyWindow(window);
        }
        EXPECT_TRUE(watcher->WaitForNoItem(timeout)) << "the tray icon is still registered";
        windowIconified = false;
        suppressFocusHide = false;
    }

    bool IsShown() { return probe.IsMapped(xid) && probe.HasFocus(xid) && !windowIconified; }
    bool IsHidden() { return !probe.IsMapped(xid) && windowIconified; }

    // Every event the hide or show caused has been handled, and so has every
    // request that handling made of the window manager.
    void Settle() {
        ASSERT_TRUE(probe.ClientRoundTrip(xid, Frame));
        ASSERT_TRUE(probe.WindowManagerRoundTrip(Frame));
        Frame();
    }

    void ExpectToolWindow(bool tool) {
        EXPECT_EQ(probe.HasAtom(xid, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_UTILITY"), tool);
        EXPECT_EQ(probe.HasAtom(xid, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL"), !tool);
        EXPECT_EQ(probe.HasAtom(xid, "_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR"), tool);
        EXPECT_EQ(probe.HasAtom(xid, "_NET_WM_STATE", "_NET_WM_STATE_SKIP_PAGER"), tool);
    }

    WindowProbe probe;
    TrayItemClient client;
    GLFWwindow* window = nullptr;
    Window xid = None;
    DrawData drawData;
    ApplicationData appData;
    std::optional<std::string> item;
};

TEST_F(WindowRulesTest, DockedWindowHidesWhenTheFocusMovesAwayAndActivateBringsItBack) {
    Open(true);
    probe.OpenOtherWindow(Frame);
    ASSERT_TRUE(probe.WaitUntil([&] { return IsHidden(); }, timeout, Frame))
        << "the docked window is still there after losing the focus";

    ASSERT_TRUE(client.Call(*item, "Activate"));
    ASSERT_TRUE(probe.WaitUntil([&] { return IsShown(); }, timeout, Frame))
        << "Activate did not bring the window back with the focus";
    EXPECT_FALSE(probe.IsIconic(xid));
    ExpectToolWindow(true);  // also after a hide and a show
}

TEST_F(WindowRulesTest, DockedWindowHidesWhenIconifiedAsByItsMinimiseButton) {
    Open(true);
    glfwIconifyWindow(window);
    ASSERT_TRUE(probe.WaitUntil([&] { return IsHidden(); }, timeout, Frame));

    ASSERT_TRUE(client.Call(*item, "Activate"));
    ASSERT_TRUE(probe.WaitUntil([&] { return IsShown(); }, timeout, Frame));
    ExpectToolWindow(true);
}

// "-", Escape and the show-or-hide hotkey hide a docked window at once, as
// some compositors refuse to iconify the focused window; it then counts as
// iconified (nothing drawn) until a tray click shows it again.
TEST_F(WindowRulesTest, DockedWindowPutAwayHidesAtOnceAndActivateBringsItBack) {
    Open(true);
    PutWindowAway(window, appData);
    ASSERT_TRUE(probe.WaitUntil([&] { return IsHidden(); }, timeout, Frame))
        << "the docked window is still there after being put away";
    EXPECT_FALSE(probe.IsIconic(xid));

    ASSERT_TRUE(client.Call(*item, "Activate"));
    ASSERT_TRUE(probe.WaitUntil([&] { return IsShown(); }, timeout, Frame))
        << "Activate did not bring the window back, drawing, with the focus";
    ExpectToolWindow(true);
}

// Where the window manager keeps an iconified window mapped, hiding it
// withdraws it, and the window manager drops its state; a tray click shows
// it as a tool window all the same.
TEST_F(WindowRulesTest, DockedWindowWithdrawnWhileHiddenComesBackAsAToolWindow) {
    Open(true);
    probe.Withdraw(xid);
    ASSERT_TRUE(probe.WaitUntil(
        [&] { return !probe.HasAtom(xid, "_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR"); }, timeout,
        Frame));
    Settle();  // with the focus it lost on the way

    ASSERT_TRUE(client.Call(*item, "Activate"));
    ASSERT_TRUE(probe.WaitUntil([&] { return IsShown(); }, timeout, Frame));
    ExpectToolWindow(true);
}

TEST_F(WindowRulesTest, UndockedWindowStaysWhenTheFocusMovesAway) {
    Open(false);
    probe.OpenOtherWindow(Frame);
    Settle();
    EXPECT_TRUE(probe.IsMapped(xid));
    EXPECT_FALSE(probe.IsIconic(xid));
    EXPECT_FALSE(windowIconified);
}

// Keys and buttons held as the focus leaves are let go only if ImGui hears of
// it, through the backend's callback that the window rules' one replaced.
TEST_F(WindowRulesTest, ImGuiHearsTheFocusLeaveAndComeBack) {
    Open(false);
    ImGuiIO& io = ImGui::GetIO();
    io.AppFocusLost = false;
    probe.OpenOtherWindow(Frame);
    Settle();
    EXPECT_TRUE(io.AppFocusLost) << "ImGui was not told that the focus left";

    ASSERT_TRUE(client.Call(*item, "Activate"));
    ASSERT_TRUE(probe.WaitUntil([&] { return IsShown(); }, timeout, Frame));
    Settle();
    EXPECT_FALSE(io.AppFocusLost) << "ImGui was not told that the focus came back";
}

TEST_F(WindowRulesTest, ActivateOnAShownWindowBringsItToTheFront) {
    Open(false);
    const Window other = probe.OpenOtherWindow(Frame);
    ASSERT_TRUE(probe.HasFocus(other));
    ASSERT_TRUE(client.Call(*item, "Activate"));
    EXPECT_TRUE(probe.WaitUntil([&] { return IsShown(); }, timeout, Frame));
}

struct StyleCase {
    const char* name;
    bool dockedAtStart;
    bool dockedAfter;  // set as the "Docked" checkbox does, while shown
};

void PrintTo(const StyleCase& c, std::ostream* out) {
    *out << c.name;
}

class WindowStyleTest : public WindowRulesTest, public testing::WithParamInterface<StyleCase> {};

TEST_P(WindowStyleTest, FollowsTheModeAndLeavesTheWindowShownAndFocused) {
    const StyleCase& style = GetParam();
    Open(style.dockedAtStart);
    if (style.dockedAfter != style.dockedAtStart) {
        appData.docked = style.dockedAfter;
        ApplyDockedStyle(drawData, appData);
    }
    Settle();

    EXPECT_TRUE(IsShown());
    EXPECT_EQ(glfwGetWindowAttrib(window, GLFW_DECORATED),
              style.dockedAfter ? GLFW_FALSE : GLFW_TRUE);
    ExpectToolWindow(style.dockedAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, WindowStyleTest,
    testing::Values(StyleCase{"Undocked", false, false}, StyleCase{"Docked", true, true},
                    StyleCase{"TurnedOn", false, true}, StyleCase{"TurnedOff", true, false}),
    [](const testing::TestParamInfo<StyleCase>& info) { return std::string(info.param.name); });

}  // namespace
