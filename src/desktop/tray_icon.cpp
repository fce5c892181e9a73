// Placeholder until this part is built.
#include "desktop/tray_icon.h"
void SetWindowIcons(DrawData&) {}
void SetUpTrayIcon(DrawData&) {}
void InstallTrayHook() {}
void RemoveTrayIcon(DrawData&) {}
LRESULT TrayHookProc(int, WPARAM, LPARAM) { return 0; }
