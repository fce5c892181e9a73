// The tray icon's rules. The platform adds the icon with the program's image
// and tooltip, adds it again after the tray host restarts, and calls these
// handlers on the user-interface thread.
#include "desktop/tray_icon.h"

#include <cstdio>
#include <optional>

#include <GLFW/glfw3.h>

#include "audio/audio_data.h"
#include "desktop/flyout_placement.h"
#include "desktop/hotkey_actions.h"
#include "desktop/tray_actions.h"
#include "desktop/tray_icon_level.h"
#include "desktop/window_behaviour.h"
#include "platform/tray_icon.h"
#include "window/app_window.h"

namespace {

constexpr float scrollStep = 0.02f;  // per step of the wheel

// What the icon shows now; none before the first pass and after teardown.
std::optional<PlaybackReading> lastReading;
std::optional<PlaybackReading> nextReading;  // this pass's, its storage kept
std::optional<TrayIconState> shownState;
bool readingTaken = false;

// The one place the icon reads the audio model: the default playback
// device's name, volume and mute, or none. Assigning into the kept reading
// reuses its name's storage, so a pass with nothing new allocates nothing.
void ReadDefaultPlayback(AudioData& audio, std::optional<PlaybackReading>& reading) {
    DeviceLockGuard guard(audio.lock);
    const AudioDevice* device = DefaultPlaybackDevice(audio);
    if (device == nullptr) {
        reading.reset();
        return;
    }
    if (!reading) reading.emplace();
    reading->device = device->name;
    reading->volume = ReadVolume(*device);
    reading->muted = ReadMute(*device);
}

}  // namespace

void UpdateTrayIcon(ApplicationData& appData) {
    if (appData.audioData == nullptr) return;
    ReadDefaultPlayback(*appData.audioData, nextReading);
    if (readingTaken && nextReading == lastReading) return;
    readingTaken = true;
    std::swap(nextReading, lastReading);
    TrayIconState state = TrayIconStateOf(lastReading);
    if (!shownState || shownState->level != state.level) SetTrayIconLevel(state.level);
    if (!shownState || shownState->toolTip != state.toolTip) SetTrayIconToolTip(state.toolTip);
    shownState = std::move(state);
}

void OnTrayActivate(DrawData& drawData) {
    // A window started in the tray gets what draws it first, so that it is
    // mapped with its first frame; without a driver it stays in the tray.
    if (!MakeReadyToDraw()) return;
    // Restored before it is shown. GLFW on X11 restores a window the window
    // manager still marks iconified by mapping it and waiting until it
    // becomes visible; for a window shown a moment ago that wait never ends
    // while other events are queued. Showing last also gives it the focus.
    glfwRestoreWindow(drawData.window);
    glfwShowWindow(drawData.window);
}

void OnTrayMiddleClick(ApplicationData& appData) {
    ToggleDefaultMuteAndAnnounce(appData, Flow::playback);
}

void OnTrayScroll(ApplicationData& appData, int steps) {
    StepDefaultPlaybackVolume(*appData.audioData, static_cast<float>(steps) * scrollStep);
}

void SetUpTrayIcon(DrawData& drawData, ApplicationData& appData) {
    TrayIconHandlers handlers;
    handlers.onActivate = [&drawData](int x, int y) {
        NoteTrayClick(x, y);  // the docked window's corner follows the click
        OnTrayActivate(drawData);
    };
    handlers.onMiddleClick = [&appData] { OnTrayMiddleClick(appData); };
    handlers.onContextMenu = [](int x, int y) { OpenTrayMenu(x, y); };
    handlers.onScroll = [&appData](int steps) { OnTrayScroll(appData, steps); };
    handlers.onCommand = [&drawData, &appData](TrayCommand command) {
        RunTrayCommand(drawData, appData, command);
    };
    handlers.onReachabilityChanged = [&drawData, &appData] {
        FollowTrayReachability(drawData, appData);
    };
    AddTrayIcon(drawData.window, std::move(handlers));

    // What the window does about it is the window behaviour's rule; this
    // only says why.
    if (!TrayIconReachable()) {
        std::printf(
            "No system tray to show the tray icon in: the docked window keeps its "
            "taskbar button and minimises instead of hiding.\n");
        std::fflush(stdout);
    }
}

void TearDownTrayIcon() {
    RemoveTrayIcon();
    lastReading.reset();
    nextReading.reset();
    shownState.reset();
    readingTaken = false;
}
