// What the window offers of the devices behind the endpoints: a port chooser
// in an endpoint's row when it has more than one port, a card's "Profile"
// submenu in the menu of the row's name, and under the tables a small
// "Devices without an endpoint" line with the cards no row reaches (one
// switched "off"), each opening its profiles. Unavailable ports and profiles
// are greyed and marked as pavucontrol marks them, and stay choosable as
// there. Where the system has no cards (Windows, a sound server with only
// virtual devices), none of it shows.
#pragma once

#include <string>

#include <imgui.h>

#include "audio/audio_device.h"
#include "desktop/application_data.h"

// The width the row's port chooser takes, 0 when the endpoint offers no
// choice of port. At most room.
float PortChooserWidth(ApplicationData& appData, const AudioDevice& device, float room);
// The chooser itself, width wide: the active port, and a click lists them
// all with the active one marked.
void DrawPortChooser(ApplicationData& appData, const AudioDevice& device, Flow flow, float width);

// The menu of a row's name, opened with a right click on it: whether the
// endpoint is in the hotkey cycle, and its card's "Profile" submenu.
void DrawNameMenu(ApplicationData& appData, const AudioDevice& device);

// The line under the tables at (0, y), as wide as width; returns its height,
// 0 when every card has an endpoint (nothing is drawn then).
float DrawCardsWithoutEndpoint(ApplicationData& appData, float y, float width);
// Its height as last laid out; 0 when it was not drawn.
float CardsWithoutEndpointHeight();

constexpr const char* cardsLineWindow = "##Devices without an endpoint";
