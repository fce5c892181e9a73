// Application start: fourteen steps in a fixed order. No step depends on the
// success of an earlier one; each failure prints its line and start goes on.
#include <string>

#include <imgui.h>

#include "app/app_init.h"
#include "audio/audio_data.h"
#include "desktop/autostart.h"
#include "desktop/hotkey_actions.h"
#include "desktop/hotkey_settings.h"
#include "desktop/later_start.h"
#include "desktop/settings.h"
#include "desktop/settings_file.h"
#include "desktop/tray_actions.h"
#include "desktop/tray_icon.h"
#include "desktop/window_behaviour.h"
#include "platform/termination.h"
#include "platform/window_style.h"
#include "ui/fonts.h"
#include "util/executable_path.h"

void AppInit(DrawData& drawData, ApplicationData& appData) {
    // 1. and 2. (where the fonts and settings are: the program entry, which
    // needs the settings file before the window) Fonts: loaded by the first
    // prepare callback, right before the window is first drawn.

    // The keyboard: Tab, the arrows, Space and Enter reach every control.
    ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;

    // 3. to 6. Window icons, the tray icon with what its events do, the
    // window callbacks.
    SetProgramWindowIcon(drawData.window);
    SetUpTrayIcon(drawData, appData);
    InstallWindowCallbacks(drawData, appData);
    ListenForLaterStarts(drawData);

    // 7. Settings, loaded now so that steps 8 and 9 see the stored flags.
    // The hotkeys' section first, so that the application's stays the last
    // section of the file.
    RegisterHotkeySettingsHandler(appData.hotkeys);
    RegisterSettingsHandler(appData);
    LoadSettings(appData);
    // Should the display go, what is unsaved is written before the end.
    OnDisplayLoss([](void* user) { SaveSettings(*static_cast<ApplicationData*>(user)); }, &appData);

    // Global hotkeys, with the bindings just loaded, and the notifications
    // that announce what they did; presses come only once the frame loop runs.
    // Before the window first shows, so that a shown window has them.
    InstallHotkeys(drawData, appData);

    // 8. The window style; this first shows the window, unless it starts in
    // the tray.
    ApplyDockedStyle(drawData, appData, !appData.startHidden);

    // 9. The autostart entry: written only where it is missing or wrong for
    // the stored flag, never merely because the program started, so that the
    // desktop's own switch holds. The checkbox then shows the entry as it is,
    // and a settings file that says otherwise is corrected at the next save.
    const bool storedAutostart = appData.autostart;
    appData.autostart = StartAutostart(appData.autostart);
    if (appData.autostart != storedAutostart) MarkSettingsChanged(appData);
    // The tray menu shows the flags from here on.
    UpdateTrayMenu(appData);

    // 10. to 14. The audio service, the listener and its registration, the
    // first fill of both lists; then the cards behind the endpoints, on the
    // same connection, and the applications' streams.
    StartAudio(appData.audioData);
    StartSoundCards(*appData.cards);
    StartApplicationStreams(*appData.streams);
}
