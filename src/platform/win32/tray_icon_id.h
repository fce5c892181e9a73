// The notification-area icon's identity, shared by the tray icon and the
// notifications that appear at it: the owner window and the id 420.
#pragma once

#include "platform/win32/win32_system.h"

constexpr UINT trayIconId = 420;

// The icon groups of the tray icon's levels (oviquel.rc), in the order of
// TrayIconLevel: light glyphs for a dark taskbar, dark ones for a light one.
constexpr WORD darkTaskbarLevelIcons = 120;
constexpr WORD lightTaskbarLevelIcons = 124;

// The icon group the icon shows now: 109, the program's own, until a level
// is set; 0 without an icon. For the tests, which cannot ask the shell.
WORD TrayIconGroupShown();
