// The application's state: its settings flags, its share of the model, and
// what the window callbacks act on. One for the whole run, made by the
// program entry and handed to whatever needs it.
#pragma once

#include <memory>
#include <set>
#include <string>

#include "audio/application_streams.h"
#include "audio/audio_data.h"
#include "audio/sound_cards.h"
#include "desktop/hotkey_settings.h"
#include "desktop/icon_cache.h"
#include "desktop/window_behaviour.h"

class ApplicationData {
  public:
    bool autostart = false;
    bool docked = false;
    bool showDisabledDevices = false;
    // Where the undocked window's content stood when it last moved, in
    // screen coordinates; kept: there is a place to restore.
    bool windowPlaceKept = false;
    int windowX = 0, windowY = 0;
    // Started in the tray: the window is not shown at start (--hidden).
    bool startHidden = false;
    // The settings file held an autostart choice (absent, the entry decides).
    bool autostartStored = false;
    HotkeySettings hotkeys;
    HotkeyState hotkeyState;
    std::shared_ptr<AudioData> audioData = std::make_shared<AudioData>();
    // The applications playing on each endpoint, and the endpoints (by id)
    // whose application rows are open; the others show one "N apps" line.
    std::shared_ptr<ApplicationStreams> streams = std::make_shared<ApplicationStreams>();
    std::set<std::string> applicationsShown;
    // Their icons, loaded off the frame.
    std::shared_ptr<IconCache> icons = std::make_shared<IconCache>();
    // The cards behind the endpoints, with their profiles and ports.
    std::shared_ptr<SoundCards> cards = std::make_shared<SoundCards>();
    WindowCallbacks windowCallbacks;
    // The fonts' folder (UTF-8; empty: the working directory's bare names).
    std::string fontFolder;
    // The settings file in use (UTF-8; empty: settings are not kept), and the
    // reason the last read or write of it failed, so a repeated failure is
    // told once.
    std::string settingsFile;
    std::string settingsFailure;
    // A setting changed since the settings were last written (or tried).
    bool settingsChanged = false;
};
