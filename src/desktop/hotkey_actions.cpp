#include "desktop/hotkey_actions.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>
#include <vector>

#include <GLFW/glfw3.h>

#include "audio/device_cycle.h"
#include "desktop/key_combination.h"
#include "desktop/window_behaviour.h"
#include "platform/foreground_application.h"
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

// The output after the one the application plays on, in the list's order,
// passing over inactive endpoints and those left out of the cycle.
const AudioDevice* NextOutputAfter(const std::vector<AudioDevice>& devices,
                                   const std::set<std::string>& leftOut,
                                   const std::string& current) {
    size_t at = devices.size();
    for (size_t i = 0; i < devices.size(); ++i) {
        if (devices[i].id == current) at = i;
    }
    for (size_t step = 1; step <= devices.size(); ++step) {
        const AudioDevice& device = devices[(at + step) % devices.size()];
        if (device.state != EndpointState::active || leftOut.count(device.id) != 0) continue;
        if (device.id != current) return &device;
    }
    return nullptr;
}

// Its streams are the front window's process's or its children's; failing
// that, those whose executable the window's class names.
bool BelongsToFront(const ApplicationGroup& group, const ForegroundApplication& front) {
    for (const StreamListing& stream : group.streams) {
        if (stream.processId != 0 && ProcessIsWithin(stream.processId, front.processId)) {
            return true;
        }
    }
    if (front.windowClass.empty() || group.binary.empty()) return false;
    std::string a = front.windowClass, b = group.binary;
    for (char& c : a) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : b) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (b.size() > 4 && b.substr(b.size() - 4) == ".exe") b.resize(b.size() - 4);
    return a == b;
}

void MoveApplicationInFront(ApplicationData& appData) {
    ApplicationStreams& streams = *appData.streams;
    streams.RefreshIfStale();
    const ForegroundApplication front = ApplicationInFront(appData.hotkeyState.window);
    std::vector<const ApplicationGroup*> playing;
    for (const ApplicationGroup* group : streams.All()) {
        if (!group->streams.empty() && group->streams.front().flow == Flow::playback &&
            BelongsToFront(*group, front)) {
            playing.push_back(group);
        }
    }
    if (playing.empty()) {
        AnnounceChange(appData, "Playback", "Nothing plays from the window in front");
        return;
    }
    if (!streams.CanMove()) {
        AnnounceChange(appData, "Playback", "Applications cannot be moved on this system");
        return;
    }
    AudioData& audio = *appData.audioData;
    DeviceLockGuard guard(audio.lock);
    const AudioDevice* next = NextOutputAfter(audio.playbackDevices, appData.hotkeys.leftOut,
                                              playing.front()->endpointId);
    if (next == nullptr) return;
    for (const ApplicationGroup* group : playing) streams.Move(*group, next->id);
    AnnounceChange(appData, "Playback", playing.front()->name + " \xE2\x86\x92 " + next->name);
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
        case HotkeyAction::moveApplicationInFront:
            MoveApplicationInFront(appData);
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

void AnnouncePortChanges(ApplicationData& appData) {
    for (const PortChange& change : appData.cards->TakePortChanges()) {
        AudioData& audio = *appData.audioData;
        bool recording = false;
        {
            DeviceLockGuard guard(audio.lock);
            for (const AudioDevice& device : audio.recordingDevices) {
                recording |= device.id == change.endpointId;
            }
        }
        AnnounceChange(appData, recording ? "Recording" : "Playback", PortChangeText(change));
    }
}
