// The desktop portal's GlobalShortcuts interface, for the hotkeys of a
// Wayland session (see linux/hotkeys.cpp, which chooses it).
#pragma once

#include <string>

#include "platform/hotkeys.h"

// Whether the session bus has a portal that offers the interface; asks it
// once, waiting at most a second.
bool PortalOffersGlobalShortcuts();

bool StartPortalShortcuts(HotkeyHandler handler, void* user);
// Asks the portal to bind every shortcut given so far, this one with the
// combination as its preferred trigger; the desktop decides, and may ask the
// user, so the answer is not known here.
void BindPortalShortcut(int id, KeyCombination combination, const std::string& description);
void UnbindPortalShortcut(int id);
void StopPortalShortcuts();
