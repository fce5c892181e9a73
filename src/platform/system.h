// The one include through which app code reaches the operating system.
//
// On Windows this is the SDK itself (plus the few declarations MinGW lacks).
// Elsewhere it is our own layer: the same names, types and behaviour,
// implemented over the Linux services (sound server, session bus, X11, XDG).
#pragma once

#ifdef _WIN32
#include "platform/win32/win32_system.h"
#else
#include "platform/linux/linux_system.h"
#endif

#include "platform/frame_wake.h"
#include "platform/termination.h"
#include "platform/ui_messages.h"
