#include "desktop/hotkey_actions.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include <GLFW/glfw3.h>

#include "audio/device_cycle.h"
#include "desktop/key_combination.h"
#include "desktop/window_behaviour.h"
#include "platform/notifications.h"
#include "window/app_window.h"
#include "window/window_events.h"

namespace {

void OnHotkey(int id, void* user) {
    // The grab took the combination's keys from the focused window, which
    // may never see their releases.
    WindowEvents::LetGoOfKeys();
    if (id < 0 || id >= hotkeyActionCount) return;
    RunHotkeyAction(static_cast<HotkeyAction>(id), *static_cast<ApplicationData*>(user));
}

// The hotkey switches sent and not yet confirmed, by request, with what
// their notification says once they are; the user-interface thread's only.
struct Announcement {
    uint64_t request;
    std::string title;
    std::string body;
};
std::vector<Announcement> unconfirmed;

// Each press counts: one made before the last switch was confirmed goes on
// from the device that switch asked for, so two quick presses move two
// places, as they would with a server that answers at once.
void SwitchToNext(ApplicationData& appData, Flow flow, const char* title) {
    AudioData& audio = *appData.audioData;
    DeviceLockGuard guard(audio.lock);
    const std::vector<AudioDevice>& devices =
        flow == Flow::playback ? audio.playbackDevices : audio.recordingDevices;
    const AudioDevice* next =
        NextInCycle(devices, appData.hotkeys.leftOut, audio.RequestedDefault(flow));
    if (next == nullptr) return;
    // Copied: where the system answers at once the switch rebuilds the list
    // the record is in.
    const std::string id = next->id;
    const std::string name = next->name;
    const uint64_t request = audio.SetDefaultDevice(id, Role::console);
    if (appData.hotkeys.communicationsFollow) audio.SetDefaultDevice(id, Role::communications);
    // Announced once the system confirms it: a notification must never tell
    // of a switch that has not happened.
    if (request != 0) unconfirmed.push_back({request, title, name});
}

// As a tray click brings it back; shown and focused, it goes the way of its
// minimise button (which in docked mode hides it).
void ShowOrHideWindow(GLFWwindow* window, const ApplicationData& appData) {
    if (window == nullptr) return;
    const bool inFront = glfwGetWindowAttrib(window, GLFW_VISIBLE) == GLFW_TRUE &&
                         glfwGetWindowAttrib(window, GLFW_FOCUSED) == GLFW_TRUE && !windowIconified;
    if (inFront) {
        PutWindowAway(window, appData);
    } else {
        if (!MakeReadyToDraw()) return;
        // In the tray click's order: GLFW on X11 waits without end when it
        // restores a window that was just shown.
        glfwRestoreWindow(window);
        glfwShowWindow(window);
    }
}

}  // namespace

void InstallHotkeys(DrawData& drawData, ApplicationData& appData) {
    StartNotifications(drawData.window);
    appData.hotkeyState.window = drawData.window;
    appData.hotkeyState.available = StartHotkeys(drawData.window, OnHotkey, &appData);
    ApplyHotkeyBindings(appData);
}

void ApplyHotkeyBindings(ApplicationData& appData) {
    HotkeyState& state = appData.hotkeyState;
    for (int id = 0; id < hotkeyActionCount; ++id) {
        const KeyCombination binding = appData.hotkeys.bindings[id];
        if (!state.available) {
            state.results[id] = HotkeyResult::unsupported;
            continue;
        }
        if (binding.key == 0) {
            UnregisterHotkey(id);
            state.results[id] = HotkeyResult::registered;
            continue;
        }
        state.results[id] =
            RegisterHotkey(id, binding, InfoOf(static_cast<HotkeyAction>(id)).label);
        if (state.results[id] == HotkeyResult::heldElsewhere) {
            std::printf(
                "Hotkey %s (%s) is held by another program; choose another in "
                "Settings > Hotkeys.\n",
                FormatKeyCombination(binding).c_str(), InfoOf(static_cast<HotkeyAction>(id)).label);
            std::fflush(stdout);
        }
    }
}

void RemoveHotkeys() {
    StopHotkeys();
    StopNotifications();
}

void RunHotkeyAction(HotkeyAction action, ApplicationData& appData) {
    switch (action) {
        case HotkeyAction::nextPlayback:
            SwitchToNext(appData, Flow::playback, "Playback");
            break;
        case HotkeyAction::nextRecording:
            SwitchToNext(appData, Flow::recording, "Recording");
            break;
        case HotkeyAction::toggleMicrophoneMute:
            ToggleDefaultMuteAndAnnounce(appData, Flow::recording);
            break;
        case HotkeyAction::showOrHideWindow:
            ShowOrHideWindow(appData.hotkeyState.window, appData);
            break;
    }
}

void ToggleDefaultMuteAndAnnounce(ApplicationData& appData, Flow flow) {
    AudioData& audio = *appData.audioData;
    DeviceLockGuard guard(audio.lock);
    const std::vector<AudioDevice>& devices =
        flow == Flow::playback ? audio.playbackDevices : audio.recordingDevices;
    for (const AudioDevice& device : devices) {
        if (!device.isDefaultConsole || device.state != EndpointState::active) continue;
        const bool muted = !ReadMute(device);
        WriteMute(device, muted);
        // Read back: a write that failed has said so and changed nothing.
        if (ReadMute(device) != muted) return;
        const std::string what = flow == Flow::playback ? "Playback" : "Microphone";
        AnnounceChange(appData, what + (muted ? " muted" : " unmuted"), device.name);
        return;
    }
}

void AnnounceChange(const ApplicationData& appData, const std::string& title,
                    const std::string& body) {
    if (appData.hotkeys.notifyOnSwitch) ShowNotification(title, body);
}

void AnnounceConfirmedSwitches(ApplicationData& appData) {
    for (uint64_t request : appData.audioData->TakeConfirmedSwitches()) {
        auto found = std::find_if(unconfirmed.begin(), unconfirmed.end(),
                                  [&](const Announcement& a) { return a.request == request; });
        if (found == unconfirmed.end()) continue;  // a switch made in the window
        AnnounceChange(appData, found->title, found->body);
        // Those asked before it were answered before it, or never will be.
        unconfirmed.erase(unconfirmed.begin(), found + 1);
    }
}
