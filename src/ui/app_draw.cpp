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
#include "desktop/flyout_placement.h"
#include "desktop/settings_file.h"
#include "desktop/tray_actions.h"
#include "desktop/window_behaviour.h"
#include "platform/screen_layout.h"
#include "platform/system.h"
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
// when none does.
GLFWmonitor* MonitorOf(GLFWwindow* window) {
    GLFWmonitor* primary = glfwGetPrimaryMonitor();
    int x = 0, y = 0, width = 0, height = 0;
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

// Where the window stands: its monitor's work area and its frame, and for a
// docked window the corner it sits in. Each of these is a round trip to the
// X server, and a frame with a moving meter must ask the server nothing, so
// they are asked again only after the window moved, was resized or gained
// the focus, a monitor came or went, the tray icon was clicked, or the mode
// changed.
struct Placement {
    bool known = false;
    FlyoutCorner corner;  // the work area, and the docked window's edge
    int frameTop = 0, frameBottom = 0;
    // What it was asked for.
    bool docked = false;
    unsigned changes = 0;  // WindowEvents::PlacementChanges() then
    unsigned clicks = 0;   // TrayClicks() then
};

// The UI thread's only; one window.
Placement placement;

void UpdatePlacement(GLFWwindow* window, bool docked) {
    const unsigned changes = WindowEvents::PlacementChanges();
    if (changes != 0 && placement.changes == changes && placement.clicks == TrayClicks() &&
        placement.docked == docked) {
        return;
    }
    placement = {};
    placement.docked = docked;
    placement.changes = changes;
    placement.clicks = TrayClicks();
    if (docked) {
        const ScreenLayout layout = ReadScreenLayout(window);
        if (layout.monitors.empty()) return;  // no monitor connected: no work area
        placement.corner = CurrentFlyoutCorner(layout);
    } else {
        GLFWmonitor* monitor = MonitorOf(window);
        if (monitor == nullptr) return;
        ScreenRect& area = placement.corner.workArea;
        glfwGetMonitorWorkarea(monitor, &area.x, &area.y, &area.width, &area.height);
    }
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
    return static_cast<float>(placement.corner.workArea.height - placement.frameTop -
                              placement.frameBottom);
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

// Moved only when the place it should have changed, or was looked up again:
// each move is a request to the X server, and the window manager's to handle.
void PinToWorkAreaCorner(DrawData& drawData) {
    static ScreenPoint pinned = {};
    static unsigned pinnedFor = 0;  // the placement's changes
    static unsigned pinnedClicks = 0;
    UpdatePlacement(drawData.window, true);
    if (!placement.known) return;
    const ScreenPoint position = FlyoutPosition(placement.corner, drawData.width, drawData.height);
    if (pinnedFor != 0 && pinnedFor == placement.changes && pinnedClicks == placement.clicks &&
        position == pinned) {
        return;
    }
    pinned = position;
    pinnedFor = placement.changes;
    pinnedClicks = placement.clicks;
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
    const bool covered = CoverNames(NamesBeyondAscii(*appData.audioData));
    return scaled || covered;
}

void AppDraw(DrawData& drawData, ApplicationData& appData) {
    SaveSettingsIfAsked(appData);  // also while iconified, before the wait
    UpdateTrayMenu(appData);       // the checkmarks follow the menu bar's switches
    if (drawData.window != nullptr) FollowShownAgain(drawData.window);
    const bool iconified = windowIconified;
    suppressFocusHide = false;
    if (iconified) {
        WaitForNextEvent();
        return;
    }
    DrawInterface(drawData, appData, HeightLimit(drawData.window, appData.docked));
    if (appData.docked) PinToWorkAreaCorner(drawData);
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
    if (escapeToUs) PutWindowAway(drawData.window, appData);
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
