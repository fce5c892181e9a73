// TrayIconReachable on Windows: the shell always has a notification area (an
// icon that does not fit goes to its overflow), so the icon is always there
// and reachability never changes.
#include "platform/system.h"

bool TrayIconReachable() {
    return true;
}

void SetTrayReachabilityHandler(TrayReachabilityHandler, void*) {}
