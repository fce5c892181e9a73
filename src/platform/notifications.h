// Desktop notifications: one short message that appears by itself and goes
// again, for changes the user made without the window (a hotkey, the tray).
// Each message replaces the one shown before, so repeated presses update one
// notification instead of stacking up. Where the desktop has no notification
// service, nothing is shown, and one line says so the first time. Showing a
// message never waits for the service: one that hangs or fails costs the
// interface nothing, and after a failure it is tried again only after a pause.
// Called on the user-interface thread.
#pragma once

#include <string>

struct GLFWwindow;

// The window whose tray icon (platform/tray_icon.h) the messages come from,
// where the platform shows messages at the icon.
void StartNotifications(GLFWwindow* window);
// Title and body in UTF-8.
void ShowNotification(const std::string& title, const std::string& body);
void StopNotifications();
