// The draw callback: each frame, the menu bar, the "Playback" window and under
// it the "Recording" window, all as wide as the host window, whose height then
// follows them. While the window is iconified nothing is drawn and the frame
// waits for the next event instead.
#include "ui/app_draw.h"

#include <algorithm>
#include <string>
#include <vector>

#include <GLFW/glfw3.h>
#include <imgui.h>

#include "audio/device_lock.h"
#include "desktop/settings_file.h"
#include "desktop/window_behaviour.h"
#include "platform/system.h"
#include "ui/device_window.h"
#include "ui/fonts.h"
#include "ui/menu_bar.h"

namespace {

constexpr const char* playbackTitle = " \xEE\xB8\x84 Playback";    // U+EE04
constexpr const char* recordingTitle = " \xEE\xBD\x8F Recording";  // U+EF4F
constexpr float windowGap = 5.0f;

// Keeps an iconified or hidden program idle until something happens.
void WaitForNextEvent() {
    glfwWaitEvents();
    DispatchPlatformMessages();
}

void PinToWorkAreaCorner(DrawData& drawData) {
    // With no monitor connected there is no work area to pin to.
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    if (monitor == nullptr) return;
    int x = 0, y = 0, width = 0, height = 0;
    glfwGetMonitorWorkarea(monitor, &x, &y, &width, &height);
    const WindowPosition position =
        DockedWindowPosition(x, y, width, height, drawData.width, drawData.height);
    glfwSetWindowPos(drawData.window, position.x, position.y);
}

// The names that may need glyphs beyond the default range: those with a
// byte outside ASCII, copied so that the atlas is set up without the lock.
std::vector<std::string> NamesBeyondAscii(AudioData& audio) {
    std::vector<std::string> names;
    DeviceLockGuard guard(audio.lock);
    for (const auto* list : {&audio.playbackDevices, &audio.recordingDevices}) {
        for (const AudioDevice& device : *list) {
            const bool ascii = std::all_of(device.name.begin(), device.name.end(),
                                           [](char c) { return (c & 0x80) == 0; });
            if (!ascii) names.push_back(device.name);
        }
    }
    return names;
}

}  // namespace

bool AppPrepare(DrawData&, ApplicationData& appData) {
    return CoverNames(NamesBeyondAscii(*appData.audioData));
}

void AppDraw(DrawData& drawData, ApplicationData& appData) {
    SaveSettingsIfAsked(appData);  // also while iconified, before the wait
    const bool iconified = windowIconified;
    suppressFocusHide = false;
    if (iconified) {
        WaitForNextEvent();
        return;
    }
    DrawInterface(drawData, appData);
    if (appData.docked) PinToWorkAreaCorner(drawData);
}

void DrawInterface(DrawData& drawData, ApplicationData& appData) {
    AudioData& audio = *appData.audioData;
    const float width = ImGui::GetMainViewport()->Size.x;
    const float menuHeight = DrawMenuBar(drawData, appData).y;

    ImGui::SetNextWindowPos(ImVec2(0.0f, menuHeight), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(width, 0.0f), ImGuiCond_Always);  // 0: fit the content
    const float playbackHeight = DrawDeviceWindow(appData, audio.playbackDevices, playbackTitle).y;

    const float recordingY = menuHeight + playbackHeight + windowGap;
    ImGui::SetNextWindowPos(ImVec2(0.0f, recordingY), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(width, 0.0f), ImGuiCond_Always);
    const float recordingHeight =
        DrawDeviceWindow(appData, audio.recordingDevices, recordingTitle).y;

    drawData.height = recordingY + recordingHeight;
}

WindowPosition DockedWindowPosition(int workX, int workY, int workWidth, int workHeight,
                                    float width, float height) {
    // In float, then truncated toward zero.
    const float x = static_cast<float>(workX + workWidth) - width;
    const float y = static_cast<float>(workY + workHeight) - height;
    return {static_cast<int>(x), static_cast<int>(y)};
}
