// Waking from sleep. Audio endpoints are often in passing states right after
// a wake (devices re-enumerated, a dock coming back), so the program takes
// it as a reason to read them again.
#pragma once

// From now until the process ends, calls onResume(context) on the
// user-interface thread each time the system has resumed from sleep. Called
// once, on that thread, after the window exists. Where the system does not
// say (no system bus), nothing is printed and onResume is never called.
void WatchForResume(void (*onResume)(void* context), void* context);
