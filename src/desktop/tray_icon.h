// The tray icon's rules: a click brings the window back, a middle click
// mutes or unmutes the default playback device and says so, the context menu
// opens the tray menu (tray_actions.h), the wheel steps the default playback
// device's volume; the picture and tooltip follow that device's level; and a
// tray host that comes or goes changes how a docked window gets out of the
// way (window_behaviour.h).
#pragma once

#include "desktop/application_data.h"
#include "window/draw_data.h"

// Application start, after the window icons: the icon with its handlers.
// Both records must outlive the icon.
void SetUpTrayIcon(DrawData& drawData, ApplicationData& appData);
// The cleanup callback: the icon goes, and no handler runs after it.
void TearDownTrayIcon();

// Each pass of the frame loop, iconified or not: reads the default playback
// device and gives the icon a new picture or tooltip only when what it shows
// has changed.
void UpdateTrayIcon(ApplicationData& appData);

// What each event does; the handlers call these.
void OnTrayActivate(DrawData& drawData);
void OnTrayMiddleClick(ApplicationData& appData);
void OnTrayScroll(ApplicationData& appData, int steps);
