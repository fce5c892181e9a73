// Whether the notification-area icon can be seen and clicked right now. A
// window that hides itself in favour of the tray icon would otherwise be lost.
#pragma once

bool TrayIconReachable();
