// Whether the notification-area icon can be seen and clicked right now, and
// word when that changes. What a window does without one (keep its taskbar
// button, minimise instead of hiding) is the program's to decide.
#pragma once

bool TrayIconReachable();

// Called on the user-interface thread, from DispatchPlatformMessages, each
// time TrayIconReachable's answer changes; a null handler for none. On
// Windows the answer never changes, so the handler is never called.
using TrayReachabilityHandler = void (*)(void* context);
void SetTrayReachabilityHandler(TrayReachabilityHandler handler, void* context);
