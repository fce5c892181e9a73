// The notification-area icon and the hook that sees its clicks.
#pragma once

#include "desktop/application_data.h"
#include "platform/system.h"
#include "window/draw_data.h"

constexpr UINT trayIconId = 420;
constexpr UINT trayCallbackMessage = 0x8001;  // WM_APP + 1

// AppInit steps 4 to 6: window icons, tray icon (add, version 4), hook.
void SetWindowIcons(DrawData& drawData);
void SetUpTrayIcon(DrawData& drawData);
// The hook brings drawData's window back on a tray click and mutes or
// unmutes appData's default playback device on a middle click; both must
// outlive the tray icon.
void InstallTrayHook(DrawData& drawData, ApplicationData& appData);
void RemoveTrayIcon(DrawData& drawData);
LRESULT CALLBACK TrayHookProc(int code, WPARAM wParam, LPARAM lParam);
