// The cleanup callback: the hotkeys, later starts' requests, the window
// callbacks and the tray icon go
// with the window, and the settings are saved while the ImGui context still
// holds them. The window host then tears the window down.
#include "desktop/app_cleanup.h"

#include "desktop/hotkey_actions.h"
#include "desktop/later_start.h"
#include "desktop/settings_file.h"
#include "desktop/tray_icon.h"
#include "desktop/window_behaviour.h"
#include "platform/termination.h"

void AppCleanup(DrawData& drawData, ApplicationData& appData) {
    RemoveHotkeys();
    appData.icons->Stop();  // its wake is the window's, which goes next
    RemoveLaterStartListener(drawData);
    RemoveWindowCallbacks(drawData);
    TearDownTrayIcon();
    SaveSettings(appData);
    OnDisplayLoss(nullptr, nullptr);  // saved; the ImGui context goes next
}
