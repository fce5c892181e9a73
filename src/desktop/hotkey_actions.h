// What the global hotkeys do: switch to the next playback or recording
// device, mute or unmute the default microphone, show or hide the window;
// each change made this way is announced with a notification (when the
// settings want one), since the window may be nowhere to be seen.
#pragma once

#include <string>

#include "desktop/application_data.h"
#include "window/draw_data.h"

// Takes the hotkeys for the window and binds the settings' combinations;
// also starts the notifications. After the settings are loaded.
void InstallHotkeys(DrawData& drawData, ApplicationData& appData);
// Binds every action's combination again (after the editor changed one),
// noting in appData.hotkeyState what each gave; one line for each
// combination another program holds.
void ApplyHotkeyBindings(ApplicationData& appData);
void RemoveHotkeys();

void RunHotkeyAction(HotkeyAction action, ApplicationData& appData);

// The user-interface thread, once per pass, hidden or not: announces the
// hotkey switches that the system has confirmed since the last pass.
void AnnounceConfirmedSwitches(ApplicationData& appData);

// The user-interface thread, once per pass, hidden or not: announces the
// port changes nobody asked for (a jack plugged or pulled): "Playback",
// "Headphones — Built-in Audio".
void AnnouncePortChanges(ApplicationData& appData);

// Mutes or unmutes the flow's default device (a hotkey, the tray icon) and
// announces it: "Microphone muted", "Playback unmuted".
void ToggleDefaultMuteAndAnnounce(ApplicationData& appData, Flow flow);

// A notification for a change made outside the window, if the settings want
// one: "Playback: USB Headset".
void AnnounceChange(const ApplicationData& appData, const std::string& title,
                    const std::string& body);
