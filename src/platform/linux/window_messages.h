// Sent window messages: the WH_CALLWNDPROC hooks of the user-interface thread
// see each one before the window acts on it, as on Windows.
#pragma once

#include "platform/linux/win_types.h"

// Runs the calling thread's hooks for one message. fromThisThread is what a
// hook gets as its wParam: whether the sender is the receiving thread.
void RunCallWndProcHooks(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                         bool fromThisThread);
