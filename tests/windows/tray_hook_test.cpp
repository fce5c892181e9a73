// The tray hook among Windows' own WH_CALLWNDPROC hooks: the icon's callback
// message, sent to a window of this thread as the shell sends it, reaches
// TrayHookProc, which mutes or unmutes the default playback device of the
// audio double on a middle-button release and on nothing else.
#include <gtest/gtest.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "desktop/tray_icon.h"
#include "support/fake_audio_system.h"

namespace {

const std::string speakers = "{0.0.0.00000000}.{speakers}";
const std::string headphones = "{0.0.0.00000000}.{headphones}";

class WindowsTrayHook : public testing::Test {
  protected:
    void SetUp() override {
        for (const std::string& id : {speakers, headphones}) {
            FakeEndpoint endpoint;
            endpoint.id = id;
            endpoint.name = id;
            system.AddEndpoint(Flow::playback, endpoint);
        }
        system.SetDefault(Flow::playback, Role::console, speakers);
        AudioData& audio = *appData.audioData;
        audio.endpoints = system.NewService();
        audio.RefreshDevices(audio.playbackDevices, Flow::playback);

        // A message-only window of this thread, as the icon's owner.
        window = CreateWindowExW(0, L"STATIC", L"tray owner", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window, nullptr);
        drawData.hwnd = window;
        // Any window will do: GLFW refuses the call before it looks at it.
        drawData.window = reinterpret_cast<GLFWwindow*>(&drawData);
        glfwSetErrorCallback([](int, const char*) {});
        InstallTrayHook(drawData, appData);
    }
    void TearDown() override {
        DestroyWindow(window);
        glfwSetErrorCallback(nullptr);
    }

    void Send(WORD event, WORD iconId = trayIconId) {
        SendMessageW(window, trayCallbackMessage, 0, MAKELPARAM(event, iconId));
    }

    FakeAudioSystem system;
    ApplicationData appData;
    DrawData drawData;
    HWND window = nullptr;
};

TEST_F(WindowsTrayHook, MiddleButtonReleaseOnTheIconFlipsTheDefaultPlaybackMute) {
    Send(WM_MBUTTONDOWN);
    Send(WM_RBUTTONUP);
    Send(WM_MBUTTONUP, trayIconId + 1);
    EXPECT_TRUE(system.MuteWrites().empty());

    Send(WM_MBUTTONUP);
    EXPECT_TRUE(system.Muted(speakers));
    Send(WM_MBUTTONUP);
    EXPECT_FALSE(system.Muted(speakers));
    const std::vector<MuteWrite> writes = system.MuteWrites();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].id, speakers);
    EXPECT_EQ(writes[1].id, speakers);
    EXPECT_FALSE(system.Muted(headphones));
}

}  // namespace
