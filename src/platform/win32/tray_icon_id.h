// The notification-area icon's identity, shared by the tray icon and the
// notifications that appear at it: the owner window and the id 420.
#pragma once

#include "platform/win32/win32_system.h"

constexpr UINT trayIconId = 420;
