// The one include through which app code reaches the operating system.
//
// On Windows this is the SDK itself (plus the few declarations MinGW lacks).
// Elsewhere it is our own layer: the same names, types and behaviour,
// implemented over the Linux services (session bus, X11, XDG). The audio
// endpoints are a service of their own (platform/audio_endpoints.h).
#pragma once

#ifdef _WIN32
#include "platform/win32/win32_system.h"
#else
#include "platform/linux/linux_system.h"
#endif

#include "platform/frame_wake.h"
#include "platform/native_window.h"
#include "platform/termination.h"
#include "platform/tray_host.h"
#include "platform/ui_messages.h"
