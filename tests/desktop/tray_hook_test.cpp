// TrayHookProc among the thread's WH_CALLWNDPROC hooks: which messages bring
// the window back, and that every message goes on down the chain unchanged.
// GLFW is not initialised here, so each window call the hook makes reports
// GLFW_NOT_INITIALIZED instead of acting on a window: the reports count them.
#include <gtest/gtest.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "desktop/tray_icon.h"
#include "support/fake_audio_system.h"
#include "platform/system.h"

namespace {

// What the hook installed before TrayHookProc, and so called after it, saw.
struct Passed {
    // A count and not a flag, so that a message handed on twice shows as 2 and fails the test.
    int calls = 0;
    int code = 0;
    WPARAM wParam = 0;
    // A copy, because the structure behind lParam is only good while the hook is being called.
    CWPSTRUCT message = {};
};

// Hook procedures are plain functions with no argument for user data, so what they record and what
// they are told goes through these globals.
Passed passed;
int codeUnderTest = 0;
// What TrayHookProc returned to FirstHook.
LRESULT chainResult = 0;
int windowCalls = 0;
// Not zero, so a hook that drops the next hook's result and returns 0 is noticed.
constexpr LRESULT lastHookResult = 0x5eed;

// Ends the chain by not calling CallNextHookEx. Hooks left from an earlier suite's set-up sit
// further down and so are not reached, which keeps passed.calls at 1.
LRESULT CALLBACK LastHook(int code, WPARAM wParam, LPARAM lParam) {
    passed.calls++;
    passed.code = code;
    passed.wParam = wParam;
    passed.message = *reinterpret_cast<const CWPSTRUCT*>(lParam);
    return lastHookResult;
}

// Installed after TrayHookProc, so called first: hands the message on with the
// hook code under test, which only the system could choose otherwise.
LRESULT CALLBACK FirstHook(int, WPARAM wParam, LPARAM lParam) {
    // The system ignores the handle argument, so null will do. The code FirstHook itself received
    // is dropped in favour of codeUnderTest.
    chainResult = CallNextHookEx(nullptr, codeUnderTest, wParam, lParam);
    return chainResult;
}

DrawData drawData;
// The default playback device of the scripted system is "speakers".
ApplicationData* appData = nullptr;
// Pointers, so that the suite decides when both are built and in which order they are deleted.
FakeAudioSystem* audioSystem = nullptr;
const std::string speakers = "{0.0.0.00000000}.{speakers}";
const std::string headphones = "{0.0.0.00000000}.{headphones}";

class TrayHookTest : public testing::Test {
  protected:
    // Runs once for TrayHookTest and again for TrayHookDecisionTest, which inherits it, so the
    // system and the model are built anew for each of the two suites.
    static void SetUpTestSuite() {
        glfwSetErrorCallback([](int error, const char*) {
            if (error == GLFW_NOT_INITIALIZED) windowCalls++;
        });
        // Any window will do: GLFW refuses the call before it looks at it.
        drawData.window = reinterpret_cast<GLFWwindow*>(&drawData);
        audioSystem = new FakeAudioSystem();
        for (const std::string& id : {speakers, headphones}) {
            FakeEndpoint endpoint;
            endpoint.id = id;
            endpoint.name = id;
            audioSystem->AddEndpoint(Flow::playback, endpoint);
        }
        audioSystem->SetDefault(Flow::playback, Role::console, speakers);
        appData = new ApplicationData();
        AudioData& audio = *appData->audioData;
        audio.endpoints = audioSystem->NewService();
        audio.RefreshDevices(audio.playbackDevices, Flow::playback);
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        // The newest hook is called first, so installing LastHook, then TrayHookProc, then
        // FirstHook gives the calling order FirstHook, TrayHookProc, LastHook. Moving one of these
        // installs breaks what the tests observe.
        ASSERT_NE(SetWindowsHookExW(WH_CALLWNDPROC, LastHook, instance, GetCurrentThreadId()),
                  nullptr);
        InstallTrayHook(drawData, *appData);
        ASSERT_NE(SetWindowsHookExW(WH_CALLWNDPROC, FirstHook, instance, GetCurrentThreadId()),
                  nullptr);
    }

    // The model goes before the system it holds objects of.
    static void TearDownTestSuite() {
        delete appData;
        delete audioSystem;
    }

    void SetUp() override {
        // The scripted system and the hooks last for the whole suite; only the records are cleared
        // between tests.
        passed = {};
        chainResult = 0;
        windowCalls = 0;
        audioSystem->ClearLog();
    }
};

struct HookCase {
    const char* name;
    int code;
    UINT message;
    // The mouse event in the low word and the icon's id in the high word. WM_LBUTTONUP (0x0202)
    // with icon 420 (0x01A4) makes 0x01A40202; a bare WM_LBUTTONUP therefore means icon 0.
    LPARAM lParam;
    bool bringsWindowBack;
    bool mutes = false;  // the default playback device
};

void PrintTo(const HookCase& c, std::ostream* out) {
    *out << c.name;
}

class TrayHookDecisionTest : public TrayHookTest, public testing::WithParamInterface<HookCase> {};

// SendMessageW to the own thread runs the hooks before it returns, so the results can be checked
// at once, without a message loop.
TEST_P(TrayHookDecisionTest, ShowsAndRestoresOnlyOnALeftButtonReleaseOnItsIcon) {
    const HookCase& hook = GetParam();
    codeUnderTest = hook.code;
    // No window is created for this handle; it only has to arrive unchanged at LastHook, as does
    // the 77.
    const HWND anyWindow = reinterpret_cast<HWND>(0x420);
    SendMessageW(anyWindow, hook.message, 77, hook.lParam);

    EXPECT_EQ(windowCalls, hook.bringsWindowBack ? 2 : 0);  // glfwRestoreWindow, glfwShowWindow
    EXPECT_EQ(audioSystem->MuteWrites().size(), hook.mutes ? 1u : 0u);
    ASSERT_EQ(passed.calls, 1) << "the message did not go on to the next hook";
    EXPECT_EQ(passed.code, hook.code);
    EXPECT_EQ(passed.wParam, WPARAM{1});  // sent by this thread
    EXPECT_EQ(passed.message.hwnd, anyWindow);
    EXPECT_EQ(passed.message.message, hook.message);
    EXPECT_EQ(passed.message.wParam, WPARAM{77});
    EXPECT_EQ(passed.message.lParam, hook.lParam);
    EXPECT_EQ(chainResult, lastHookResult);
}

// AnotherIcon, AnotherMessage and NegativeCode each differ from LeftButtonUp in one value, so each
// shows that this value alone stops the action. A hook given a negative code must pass the message
// on without acting on it.
INSTANTIATE_TEST_SUITE_P(
    Messages, TrayHookDecisionTest,
    testing::Values(
        HookCase{"LeftButtonUp", 0, 0x8001, MAKELPARAM(WM_LBUTTONUP, 420), true},
        HookCase{"LeftButtonDown", 0, 0x8001, MAKELPARAM(WM_LBUTTONDOWN, 420), false},
        HookCase{"MiddleButtonUp", 0, 0x8001, MAKELPARAM(WM_MBUTTONUP, 420), false, true},
        HookCase{"MiddleButtonDown", 0, 0x8001, MAKELPARAM(WM_MBUTTONDOWN, 420), false},
        HookCase{"MiddleButtonUpOnAnotherIcon", 0, 0x8001, MAKELPARAM(WM_MBUTTONUP, 421), false},
        HookCase{"RightButtonUp", 0, 0x8001, MAKELPARAM(WM_RBUTTONUP, 420), false},
        HookCase{"ContextMenu", 0, 0x8001, MAKELPARAM(WM_CONTEXTMENU, 420), false},
        HookCase{"MouseMove", 0, 0x8001, MAKELPARAM(WM_MOUSEMOVE, 420), false},
        HookCase{"AnotherIcon", 0, 0x8001, MAKELPARAM(WM_LBUTTONUP, 421), false},
        HookCase{"EventWithoutIconId", 0, 0x8001, WM_LBUTTONUP, false},
        HookCase{"AnotherMessage", 0, 0x8002, MAKELPARAM(WM_LBUTTONUP, 420), false},
        HookCase{"NegativeCode", -1, 0x8001, MAKELPARAM(WM_LBUTTONUP, 420), false}),
    [](const testing::TestParamInfo<HookCase>& info) { return std::string(info.param.name); });

TEST_F(TrayHookTest, MiddleClicksMuteAndUnmuteTheDefaultPlaybackDeviceOnly) {
    const HWND anyWindow = reinterpret_cast<HWND>(0x420);
    SendMessageW(anyWindow, trayCallbackMessage, 0, MAKELPARAM(WM_MBUTTONUP, trayIconId));
    EXPECT_TRUE(audioSystem->Muted(speakers));
    SendMessageW(anyWindow, trayCallbackMessage, 0, MAKELPARAM(WM_MBUTTONUP, trayIconId));
    EXPECT_FALSE(audioSystem->Muted(speakers));
    // The list of writes is checked besides the mute states, because a device muted and unmuted
    // again by mistake would end in the right state.
    const std::vector<MuteWrite> writes = audioSystem->MuteWrites();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].id, speakers);
    EXPECT_EQ(writes[1].id, speakers);
    EXPECT_FALSE(audioSystem->Muted(headphones));
}

struct RefusedHookCase {
    const char* name;
    int hookId;
    bool withProc;
    bool forThisThread;
    uint32_t error;
};

void PrintTo(const RefusedHookCase& c, std::ostream* out) {
    *out << c.name;
}

// Built on the plain parameter fixture, since a refused hook needs neither the audio double nor
// the installed chain.
class HookRegistryTest : public testing::TestWithParam<RefusedHookCase> {};

TEST_P(HookRegistryTest, RefusesWhatItCannotHook) {
    const RefusedHookCase& hook = GetParam();
    // Cleared first, so that an error left by an earlier call cannot pass for this one's.
    SetLastError(ERROR_SUCCESS);
    // Each case spoils one argument and keeps the other two valid. The thread id plus one merely
    // has to differ from this thread's.
    const HHOOK handle =
        SetWindowsHookExW(hook.hookId, hook.withProc ? LastHook : nullptr, nullptr,
                          hook.forThisThread ? GetCurrentThreadId() : GetCurrentThreadId() + 1);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(GetLastError(), hook.error);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, HookRegistryTest,
    testing::Values(RefusedHookCase{"AnotherKind", 2 /* WH_KEYBOARD */, true, true, 1426},
                    RefusedHookCase{"NoProcedure", WH_CALLWNDPROC, false, true, 1427},
                    RefusedHookCase{"AnotherThread", WH_CALLWNDPROC, true, false, 87}),
    [](const testing::TestParamInfo<RefusedHookCase>& info) {
        return std::string(info.param.name);
    });

}  // namespace
