// The hotkeys of the Windows build under Wine: RegisterHotKey takes the
// default combinations for the program's window, one that another window
// holds is reported, and a WM_HOTKEY message runs its action, here a switch
// of the default playback device through the audio double, announced by the
// tray icon's balloon. The balloon call is seen by pointing this module's
// import of Shell_NotifyIconW at a recorder.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "desktop/application_data.h"
#include "desktop/hotkey_actions.h"
#include "platform/hotkeys.h"
#include "platform/win32/win32_system.h"
#include "support/fake_audio_system.h"

#define GLFW_INCLUDE_NONE
#define GLFW_EXPOSE_NATIVE_WIN32
#include <GLFW/glfw3.h>
#include <GLFW/glfw3native.h>

// The import table's entry through which every call of this module goes.
extern "C" void* __imp_Shell_NotifyIconW;

namespace {

struct NotifyCall {
    DWORD message;
    NOTIFYICONDATAW data;
};
std::vector<NotifyCall> notifyCalls;

BOOL WINAPI RecordNotifyIcon(DWORD message, PNOTIFYICONDATAW data) {
    notifyCalls.push_back({message, *data});
    return TRUE;
}

// Points the import at the recorder for as long as it lives.
class NotifyIconRecorder {
  public:
    NotifyIconRecorder() { Point(reinterpret_cast<void*>(RecordNotifyIcon)); }
    ~NotifyIconRecorder() { Point(original); }

  private:
    void Point(void* to) {
        DWORD protection = 0;
        VirtualProtect(&__imp_Shell_NotifyIconW, sizeof(void*), PAGE_READWRITE, &protection);
        __imp_Shell_NotifyIconW = to;
        VirtualProtect(&__imp_Shell_NotifyIconW, sizeof(void*), protection, &protection);
    }
    void* original = __imp_Shell_NotifyIconW;
};

FakeEndpoint Endpoint(const std::string& id) {
    FakeEndpoint endpoint;
    endpoint.id = id;
    endpoint.name = "Name " + id;
    return endpoint;
}

TEST(WindowsHotkeys, RegisteredForTheWindowAndAWmHotkeySwitchesTheDefault) {
    ASSERT_TRUE(glfwInit());
    glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    GLFWwindow* window = glfwCreateWindow(200, 100, "hotkeys", nullptr, nullptr);
    ASSERT_NE(window, nullptr);

    FakeAudioSystem system;
    system.AddEndpoint(Flow::playback, Endpoint("a"));
    system.AddEndpoint(Flow::playback, Endpoint("b"));
    for (Role role : {Role::console, Role::multimedia, Role::communications})
        system.SetDefault(Flow::playback, role, "a");
    {
        ApplicationData appData;
        AudioData& audio = *appData.audioData;
        audio.endpoints = system.NewService();
        audio.RefreshDevices(audio.playbackDevices, Flow::playback);
        system.ClearLog();

        // Another window of the session holds the show-or-hide combination.
        const HWND other = CreateWindowW(L"STATIC", L"other", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                         nullptr, nullptr);
        ASSERT_TRUE(RegisterHotKey(other, 1, MOD_CONTROL | MOD_ALT | MOD_NOREPEAT, VK_F12));

        DrawData drawData;
        drawData.window = window;
        const HWND native = glfwGetWin32Window(window);
        testing::internal::CaptureStdout();
        InstallHotkeys(drawData, appData);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "Hotkey Ctrl+Alt+F12 (Show or hide the window) is held by another program; "
                  "choose another in Settings > Hotkeys.\n");
        EXPECT_TRUE(appData.hotkeyState.available);
        const auto& results = appData.hotkeyState.results;
        EXPECT_EQ(results[0], HotkeyResult::registered);
        EXPECT_EQ(results[1], HotkeyResult::registered);
        EXPECT_EQ(results[2], HotkeyResult::registered);
        EXPECT_EQ(results[3], HotkeyResult::heldElsewhere);

        // An id the program never registered changes nothing; the next
        // playback device's does, once GLFW's loop takes the message.
        NotifyIconRecorder recorder;
        PostMessageW(native, WM_HOTKEY, 9, MAKELPARAM(MOD_CONTROL | MOD_ALT, VK_F1));
        PostMessageW(native, WM_HOTKEY, 0, MAKELPARAM(MOD_CONTROL | MOD_ALT, VK_F11));
        glfwPollEvents();
        // The pass after the message announces what the system has made.
        AnnounceConfirmedSwitches(appData);
        const std::vector<DefaultSwitch> switches = system.DefaultSwitches();
        ASSERT_EQ(switches.size(), 1u);
        EXPECT_EQ(switches[0].id, "b");
        EXPECT_EQ(switches[0].role, Role::console);
        EXPECT_TRUE(audio.playbackDevices[1].isDefaultConsole);
        ASSERT_EQ(notifyCalls.size(), 1u);
        const NOTIFYICONDATAW& balloon = notifyCalls[0].data;
        EXPECT_EQ(notifyCalls[0].message, static_cast<DWORD>(NIM_MODIFY));
        EXPECT_EQ(balloon.uFlags, static_cast<UINT>(NIF_INFO));
        EXPECT_EQ(balloon.hWnd, native);
        EXPECT_EQ(balloon.uID, 420u);
        EXPECT_EQ(balloon.dwInfoFlags & NIIF_ICON_MASK, static_cast<DWORD>(NIIF_INFO));
        EXPECT_EQ(std::wstring(balloon.szInfoTitle), L"Playback");
        EXPECT_EQ(std::wstring(balloon.szInfo), L"Name b");

        RemoveHotkeys();
        // Let go: the other window can have what the program held.
        EXPECT_TRUE(RegisterHotKey(other, 2, MOD_CONTROL | MOD_ALT | MOD_NOREPEAT, VK_F11));
        DestroyWindow(other);
    }
    glfwDestroyWindow(window);
    glfwTerminate();
}

std::vector<KeyCombination> captured;

void Press(WORD virtualKey, bool down) {
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    SendInput(1, &input, sizeof(input));
}

// While the editor waits, every key but the modifiers goes to it alone: a
// combination another program registered reaches it, and that program gets
// no WM_HOTKEY. Once it stops, the other program has its combination again.
TEST(WindowsHotkeys, KeyCaptureTakesACombinationAnotherProgramRegistered) {
    ASSERT_TRUE(glfwInit());
    glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    GLFWwindow* window = glfwCreateWindow(200, 100, "capture", nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(StartHotkeys(
        window, [](int, void*) {}, nullptr));
    const HWND other =
        CreateWindowW(L"STATIC", L"other", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_TRUE(RegisterHotKey(other, 1, MOD_CONTROL | MOD_ALT | MOD_NOREPEAT, 'K'));
    const auto otherGotItsHotkey = [&] {
        MSG message;
        bool got = false;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            got = got || (message.message == WM_HOTKEY && message.hwnd == other);
            DispatchMessageW(&message);
        }
        return got;
    };
    const auto pressCtrlAltK = [] {
        Press(VK_CONTROL, true);
        Press(VK_MENU, true);
        Press('K', true);
        Press('K', false);
        Press(VK_MENU, false);
        Press(VK_CONTROL, false);
    };

    ASSERT_TRUE(StartKeyCapture([](KeyCombination pressed, void*) { captured.push_back(pressed); },
                                nullptr));
    pressCtrlAltK();
    EXPECT_FALSE(otherGotItsHotkey());
    ASSERT_EQ(captured.size(), 1u);
    EXPECT_EQ(captured[0].key, GLFW_KEY_K);
    EXPECT_EQ(captured[0].modifiers, hotkey_modifier::ctrl | hotkey_modifier::alt);

    StopKeyCapture();
    pressCtrlAltK();
    EXPECT_TRUE(otherGotItsHotkey());
    EXPECT_EQ(captured.size(), 1u);

    DestroyWindow(other);
    StopHotkeys();
    glfwDestroyWindow(window);
    glfwTerminate();
}

}  // namespace
