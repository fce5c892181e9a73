// Where the docked window sits: in the corner of the work area beside the
// panel that holds the tray icon, on the monitor where the icon was clicked.
// A panel along the bottom gives the bottom-right corner, one along the top
// the top-right (the window then grows downwards), one on the left the
// bottom-left, one on the right the bottom-right. Opened without a click (a
// hotkey, the menu), the window takes the corner of the last click.
#pragma once

#include <optional>

#include "platform/screen_layout.h"

struct ScreenPoint {
    int x = 0;
    int y = 0;
    bool operator==(const ScreenPoint&) const = default;
};

// The work area the window is kept in, and the edge of the panel it sits by.
struct FlyoutCorner {
    ScreenRect workArea;
    ScreenEdge edge = ScreenEdge::bottom;
    bool operator==(const FlyoutCorner&) const = default;
};

// The decision, from the facts alone.
//
// The click as the host meant it: as given, or divided by the layout's scale
// where the host multiplied it by that; the reading that falls on a panel
// wins, then one that falls on a monitor. None when neither is on screen.
std::optional<ScreenPoint> ClickOnScreen(const ScreenLayout& layout, ScreenPoint given);
// The monitor holding the click (or the tray icon's place, or else the
// primary monitor); the edge of the panel holding the click, or else the
// monitor's edge nearest to it, or without any the edge of the monitor's
// panel, the bottom where there is none; the monitor's work area with every
// panel on the monitor cut away, as some desktops leave panels in the work
// area (a taskbar that hides itself, a second monitor's panel).
FlyoutCorner ChooseFlyoutCorner(const ScreenLayout& layout, std::optional<ScreenPoint> click);
// The top-left corner for a window of width x height in that corner: in
// float, then truncated toward zero.
ScreenPoint FlyoutPosition(const FlyoutCorner& corner, float width, float height);

// The program's state: the last tray click, on the user-interface thread.
//
// A click on the tray icon at (x, y) as its host gave it; (0, 0), which hosts
// send when they have no position, keeps the last click.
void NoteTrayClick(int x, int y);
// Counts the clicks noted, so that what depends on them is worked out again.
unsigned TrayClicks();
// The corner for the last click noted (none yet: the corner without one) in
// the layout as it stands.
FlyoutCorner CurrentFlyoutCorner(const ScreenLayout& layout);
