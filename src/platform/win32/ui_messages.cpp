// DispatchPlatformMessages: nothing to do on Windows. The shell sends the tray
// icon's messages to our window, and GLFW's own message loop delivers them to
// the thread's hooks.
#include "platform/ui_messages.h"
#include "platform/win32/win32_system.h"

void DispatchPlatformMessages() {}
