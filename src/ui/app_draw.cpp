// The draw callback: each frame, the menu bar, the "Playback" window and under
// it the "Recording" window, all as wide as the host window, whose height then
// follows them; Escape puts the window away. While the window is iconified
// nothing is drawn and the frame waits for the next event instead.
#include "ui/app_draw.h"

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_internal.h>  // the window with the keyboard focus

#include "audio/device_lock.h"
#include "desktop/settings_file.h"
#include "desktop/tray_actions.h"
#include "desktop/window_behaviour.h"
#include "platform/ui_messages.h"
#include "platform/window_frame.h"
#include "ui/device_window.h"
#include "ui/fonts.h"
#include "ui/hotkeys_editor.h"
#include "ui/icons.h"
#include "ui/interface_scale.h"
#include "ui/menu_bar.h"
#include "window/window_events.h"

namespace {

constexpr const char* playbackTitle = " \xEE\xB8\x84 Playback";
constexpr const char* recordingTitle = " \xEE\xBD\x8F Recording";
// Their icons are ones the atlas holds.
static_assert(std::string_view(playbackTitle).substr(1, 3) == playbackIcon.utf8);
static_assert(std::string_view(recordingTitle).substr(1, 3) == microphoneIcon.utf8);
constexpr float windowGap = 5.0f;

// Keeps an iconified or hidden program idle until something happens.
void WaitForNextEvent() {
    glfwWaitEvents();
    DispatchPlatformMessages();
}

// The monitor whose work area holds the window's centre; the primary one
// when none does (or the window is docked, and so pinned there).
// An undocked window's position comes back in x and y.
GLFWmonitor* MonitorOf(GLFWwindow* window, bool docked, int& x, int& y) {
    GLFWmonitor* primary = glfwGetPrimaryMonitor();
    if (docked) return primary;
    int width = 0, height = 0;
    glfwGetWindowPos(window, &x, &y);
    glfwGetWindowSize(window, &width, &height);
    const int centreX = x + width / 2, centreY = y + height / 2;
    int count = 0;
    GLFWmonitor** monitors = glfwGetMonitors(&count);
    for (int i = 0; i < count; ++i) {
        int areaX = 0, areaY = 0, areaWidth = 0, areaHeight = 0;
        glfwGetMonitorWorkarea(monitors[i], &areaX, &areaY, &areaWidth, &areaHeight);
        if (centreX >= areaX && centreX < areaX + areaWidth && centreY >= areaY &&
            centreY < areaY + areaHeight) {
            return monitors[i];
        }
    }
    return primary;
}

// Where the window stands: its monitor's work area and its frame. Each of
// these is a round trip to the X server, and a frame with a moving meter must
// ask the server nothing, so they are asked again only after the window
// moved, was resized or gained the focus, a monitor came or went, or the mode
// changed.
struct Placement {
    bool known = false;
    int workX = 0, workY = 0, workWidth = 0, workHeight = 0;
    int frameTop = 0, frameBottom = 0;
    int windowX = 0, windowY = 0;  // undocked only
    // What it was asked for.
    bool docked = false;
    unsigned changes = 0;  // WindowEvents::PlacementChanges() then
};

// The UI thread's only; one window.
Placement placement;

void UpdatePlacement(GLFWwindow* window, bool docked) {
    const unsigned changes = WindowEvents::PlacementChanges();
    if (changes != 0 && placement.changes == changes && placement.docked == docked) return;
    placement = {};
    placement.docked = docked;
    placement.changes = changes;
    GLFWmonitor* monitor = MonitorOf(window, docked, placement.windowX, placement.windowY);
    if (monitor == nullptr) return;  // no monitor connected: no work area
    glfwGetMonitorWorkarea(monitor, &placement.workX, &placement.workY, &placement.workWidth,
                           &placement.workHeight);
    const WindowFrame frame = GetWindowFrame(window);
    placement.frameTop = frame.top;
    placement.frameBottom = frame.bottom;
    placement.known = true;
}

// The height the interface may take: its monitor's work area, less the
// window's frame (a docked window has none).
float HeightLimit(GLFWwindow* window, bool docked) {
    if (window == nullptr) return FLT_MAX;  // drawn headless
    UpdatePlacement(window, docked);
    if (!placement.known) return FLT_MAX;
    return static_cast<float>(placement.workHeight - placement.frameTop - placement.frameBottom);
}

// Rebuilds the lists when the listener marked them stale and the rebuild is
// due; one put off to coalesce a burst asks the loop for a pass in time.
void RebuildStaleLists(DrawData& drawData, AudioData& audio) {
    const StaleMark::Clock::time_point now = StaleMark::Clock::now();
    audio.RebuildIfStale(now);
    if (const auto dueIn = audio.stale.DueIn(now)) {
        drawData.nextPassWithin = std::chrono::duration<double>(*dueIn).count();
    }
}

// A move of the undocked window is written once the window has stood still
// for this long: a drag moves it on every event.
constexpr double settleSeconds = 0.5;

// Keeps where the undocked window stands once it has moved, as its placement
// found it, and asks for the write once the moves have settled. The first
// place of the run is only the baseline: the window manager may still be
// placing the window when it is read, and a window nobody moved needs no
// place kept.
void KeepWindowPlace(DrawData& drawData, ApplicationData& appData) {
    static bool baselineKnown = false;
    static int baselineX = 0, baselineY = 0;
    static double movedAt = -1.0;  // a move not written yet
    if (!placement.known || placement.docked) return;
    if (!baselineKnown) {
        baselineKnown = true;
        baselineX = placement.windowX;
        baselineY = placement.windowY;
        return;
    }
    if (placement.windowX != baselineX || placement.windowY != baselineY) {
        baselineX = placement.windowX;
        baselineY = placement.windowY;
        appData.windowPlaceKept = true;
        appData.windowX = placement.windowX;
        appData.windowY = placement.windowY;
        movedAt = glfwGetTime();
    }
    if (movedAt < 0.0) return;
    const double left = movedAt + settleSeconds - glfwGetTime();
    if (left > 0.0) {
        drawData.nextPassWithin =
            drawData.nextPassWithin >= 0.0 ? std::min(drawData.nextPassWithin, left) : left;
        return;
    }
    movedAt = -1.0;
    MarkSettingsChanged(appData);
}

// Moved only when the place it should have changed, or was looked up again:
// each move is a request to the X server, and the window manager's to handle.
void PinToWorkAreaCorner(DrawData& drawData) {
    static WindowPosition pinned = {};
    static unsigned pinnedFor = 0;  // the placement's changes
    UpdatePlacement(drawData.window, true);
    if (!placement.known) return;
    const WindowPosition position =
        DockedWindowPosition(placement.workX, placement.workY, placement.workWidth,
                             placement.workHeight, drawData.width, drawData.height);
    if (pinnedFor != 0 && pinnedFor == placement.changes && position.x == pinned.x &&
        position.y == pinned.y) {
        return;
    }
    pinned = position;
    pinnedFor = placement.changes;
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

// Escape belongs to ImGui while it has something to close with it: a menu
// open, a control in use (a slider being typed into). Read at the end of a
// frame for the next, since by the time the frame is drawn ImGui has already
// closed what the key closed.
bool EscapeIsImGuis() {
    return ImGui::IsAnyItemActive() || ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId);
}

// The keyboard works on the rows at once: from the first start, when the
// window comes back (from the tray icon, the taskbar), after the "Docked"
// switch gave the focus to the frame's implicit window. The windows take
// ImGui's focus when they show again, the last one drawn winning, hence this
// after both.
void FocusPlaybackWhenNothingHasTheKeyboard() {
    const ImGuiWindow* focused = ImGui::GetCurrentContext()->NavWindow;
    const bool deviceWindow =
        focused != nullptr && (std::strcmp(focused->Name, playbackTitle) == 0 ||
                               std::strcmp(focused->Name, recordingTitle) == 0);
    if (focused == nullptr || focused == ImGui::GetCurrentWindow() ||
        (deviceWindow && focused->Appearing)) {
        ImGui::SetWindowFocus(playbackTitle);
    }
}

}  // namespace

bool AppPrepare(DrawData& drawData, ApplicationData& appData) {
    const bool scaled = SetInterfaceScale(drawData.contentScale);
    // First, so that the fonts cover the names of a rebuild at once.
    RebuildStaleLists(drawData, *appData.audioData);
    std::vector<std::string> names = NamesBeyondAscii(*appData.audioData);
    // The applications' names are looked at only when they may have changed.
    if (appData.streams->RefreshIfStale()) {
        for (const ApplicationGroup* group : appData.streams->All()) {
            const bool ascii = std::all_of(group->name.begin(), group->name.end(),
                                           [](char c) { return (c & 0x80) == 0; });
            if (!ascii) names.push_back(group->name);
        }
    }
    const bool covered = CoverNames(names);
    return scaled || covered;
}

void AppDraw(DrawData& drawData, ApplicationData& appData) {
    // A change made between frames (the tray menu, a later start) is written
    // before anything else; one made in this frame, or from the tray while
    // the window is hidden and this waits, when it ends.
    SaveSettingsIfAsked(appData);
    UpdateTrayMenu(appData);  // the checkmarks follow the menu bar's switches
    const bool iconified = windowIconified;
    suppressFocusHide = false;
    if (iconified) {
        WaitForNextEvent();
        SaveSettingsIfAsked(appData);
        return;
    }
    DrawInterface(drawData, appData, HeightLimit(drawData.window, appData.docked));
    if (appData.docked) {
        PinToWorkAreaCorner(drawData);
    } else {
        KeepWindowPlace(drawData, appData);
    }
    SaveSettingsIfAsked(appData);
}

void DrawInterface(DrawData& drawData, ApplicationData& appData, float heightLimit) {
    // Kept in the frame's implicit window, where this runs.
    ImGuiStorage& storage = *ImGui::GetStateStorage();
    const ImGuiID escapeIsImGuisKey = ImGui::GetID("escape is ImGui's");
    const bool escapeToUs = !storage.GetBool(escapeIsImGuisKey, false) &&
                            ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);

    AudioData& audio = *appData.audioData;
    const float width = ImGui::GetMainViewport()->Size.x;
    const float menuHeight = DrawMenuBar(drawData, appData).y;
    const DeviceWindowHeights heights = SplitDeviceWindowHeights(
        heightLimit - menuHeight - Scaled(windowGap), DeviceWindowFitHeight(playbackTitle),
        DeviceWindowFitHeight(recordingTitle));

    ImGui::SetNextWindowPos(ImVec2(0.0f, menuHeight), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(width, heights.playback), ImGuiCond_Always);
    const float playbackHeight = DrawDeviceWindow(appData, audio.playbackDevices, playbackTitle).y;

    const float recordingY = menuHeight + playbackHeight + Scaled(windowGap);
    ImGui::SetNextWindowPos(ImVec2(0.0f, recordingY), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(width, heights.recording), ImGuiCond_Always);
    const float recordingHeight =
        DrawDeviceWindow(appData, audio.recordingDevices, recordingTitle).y;

    drawData.height = recordingY + recordingHeight;
    DrawHotkeysEditor(appData);

    FocusPlaybackWhenNothingHasTheKeyboard();
    // As the "-" button: a docked window hides, an undocked one minimises.
    if (escapeToUs) glfwIconifyWindow(drawData.window);
    storage.SetBool(escapeIsImGuisKey, EscapeIsImGuis());
}

DeviceWindowHeights SplitDeviceWindowHeights(float room, float playbackFit, float recordingFit) {
    if (playbackFit + recordingFit <= room) return {0.0f, 0.0f};
    // A window that fits in half the room keeps its height; the other
    // scrolls in the rest. Otherwise both scroll in one half each.
    const float half = std::floor(room / 2.0f);
    if (playbackFit <= half) return {playbackFit, room - playbackFit};
    if (recordingFit <= half) return {room - recordingFit, recordingFit};
    return {half, room - half};
}

WindowPosition DockedWindowPosition(int workX, int workY, int workWidth, int workHeight,
                                    float width, float height) {
    // In float, then truncated toward zero.
    const float x = static_cast<float>(workX + workWidth) - width;
    const float y = static_cast<float>(workY + workHeight) - height;
    return {static_cast<int>(x), static_cast<int>(y)};
}
