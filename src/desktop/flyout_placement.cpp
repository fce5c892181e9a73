// The docked window's corner: a pure decision over the screen's layout and
// the click, and the one click it remembers.
#include "desktop/flyout_placement.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Strict comparisons, so rectangles that merely share a border do not overlap: a panel starting at
// x = 1920 is not on a monitor spanning 0 to 1920.
bool Overlap(const ScreenRect& a, const ScreenRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

bool OnAPanel(const ScreenLayout& layout, ScreenPoint point) {
    return std::any_of(layout.panels.begin(), layout.panels.end(), [&](const ScreenPanel& panel) {
        return panel.area.Contains(point.x, point.y);
    });
}

bool OnAMonitor(const ScreenLayout& layout, ScreenPoint point) {
    return std::any_of(
        layout.monitors.begin(), layout.monitors.end(),
        [&](const ScreenMonitor& monitor) { return monitor.bounds.Contains(point.x, point.y); });
}

// Falls back from the monitor under the point to the primary one, then to the first listed; null
// only when the layout has no monitors. The result points into layout and may not contain the
// point, which the caller has to check.
const ScreenMonitor* MonitorFor(const ScreenLayout& layout, std::optional<ScreenPoint> point) {
    if (point) {
        for (const ScreenMonitor& monitor : layout.monitors) {
            if (monitor.bounds.Contains(point->x, point->y)) return &monitor;
        }
    }
    for (const ScreenMonitor& monitor : layout.monitors) {
        if (monitor.primary) return &monitor;
    }
    return layout.monitors.empty() ? nullptr : &layout.monitors.front();
}

ScreenEdge NearestEdge(const ScreenRect& bounds, ScreenPoint point) {
    // The order must match the values of ScreenEdge, since the index of the smallest distance is
    // cast to it. On a tie the earlier entry wins. In a 1920x1080 monitor at the origin, (1900,
    // 1070) gives 9, 1070, 1900 and 19, so bottom.
    const int distances[] = {
        bounds.y + bounds.height - 1 - point.y,  // bottom
        point.y - bounds.y,                      // top
        point.x - bounds.x,                      // left
        bounds.x + bounds.width - 1 - point.x,   // right
    };
    const int* nearest = std::min_element(std::begin(distances), std::end(distances));
    return static_cast<ScreenEdge>(nearest - std::begin(distances));
}

// The work area less a panel's strip, where the strip reaches into it.
ScreenRect CutAway(ScreenRect area, const ScreenPanel& panel) {
    // Without this test a strip on another monitor, or one already outside the area, would still
    // move a side.
    if (!Overlap(area, panel.area)) return area;
    int left = area.x, top = area.y, right = area.x + area.width, bottom = area.y + area.height;
    switch (panel.edge) {
        case ScreenEdge::bottom:
            bottom = std::min(bottom, panel.area.y);
            break;
        case ScreenEdge::top:
            top = std::max(top, panel.area.y + panel.area.height);
            break;
        case ScreenEdge::left:
            left = std::max(left, panel.area.x + panel.area.width);
            break;
        case ScreenEdge::right:
            right = std::min(right, panel.area.x);
            break;
    }
    // A strip that covers the whole area leaves a size of zero, never a negative one.
    return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

// Kept as the host gave it; CurrentFlyoutCorner interprets it anew against each layout it is
// handed.
std::optional<ScreenPoint> lastClick;
unsigned clicks = 0;

}  // namespace

std::optional<ScreenPoint> ClickOnScreen(const ScreenLayout& layout, ScreenPoint given) {
    std::optional<ScreenPoint> divided;
    if (layout.scale > 1.0f) {
        divided =
            ScreenPoint{static_cast<int>(std::floor(static_cast<float>(given.x) / layout.scale)),
                        static_cast<int>(std::floor(static_cast<float>(given.y) / layout.scale))};
    }
    // Both readings are tried on the panels before either is tried on a monitor, because a scaled
    // click can land on a neighbouring monitor by accident. At scale 2, (3800, 2140) also reads as
    // (1900, 1070).
    if (OnAPanel(layout, given)) return given;
    if (divided && OnAPanel(layout, *divided)) return divided;
    if (OnAMonitor(layout, given)) return given;
    if (divided && OnAMonitor(layout, *divided)) return divided;
    return std::nullopt;
}

FlyoutCorner ChooseFlyoutCorner(const ScreenLayout& layout, std::optional<ScreenPoint> click) {
    std::optional<ScreenPoint> point = click;
    if (!point && layout.trayIcon) {
        point = ScreenPoint{layout.trayIcon->x + layout.trayIcon->width / 2,
                            layout.trayIcon->y + layout.trayIcon->height / 2};
    }
    const ScreenMonitor* monitor = MonitorFor(layout, point);
    if (monitor == nullptr) return {};
    // A point outside the chosen monitor says nothing about its edges, so the choice falls to the
    // biggest panel instead.
    if (point && !monitor->bounds.Contains(point->x, point->y)) point.reset();

    FlyoutCorner corner;
    corner.workArea = monitor->workArea;
    // The panel the click was on, or else the biggest on the monitor.
    const ScreenPanel* chosen = nullptr;
    long chosenSize = -1;
    for (const ScreenPanel& panel : layout.panels) {
        if (!Overlap(panel.area, monitor->bounds)) continue;
        // Each panel on the monitor is cut away, not just the one chosen for the edge.
        corner.workArea = CutAway(corner.workArea, panel);
        const long size = static_cast<long>(panel.area.width) * panel.area.height;
        if (point && panel.area.Contains(point->x, point->y)) {
            chosen = &panel;
            chosenSize = LONG_MAX;
        } else if (!point && size > chosenSize) {
            chosen = &panel;
            chosenSize = size;
        }
    }
    if (chosen != nullptr) {
        corner.edge = chosen->edge;
    } else if (point) {
        // With a point that is on no panel, the size of the panels plays no part.
        corner.edge = NearestEdge(monitor->bounds, *point);
    }
    return corner;
}

ScreenPoint FlyoutPosition(const FlyoutCorner& corner, float width, float height) {
    const ScreenRect& area = corner.workArea;
    // In float, then truncated toward zero.
    const float left = static_cast<float>(area.x);
    const float right = static_cast<float>(area.x + area.width) - width;
    const float top = static_cast<float>(area.y);
    const float bottom = static_cast<float>(area.y + area.height) - height;
    // Right and bottom are the defaults: a 400x300.5 window in a 1920x1040 area at the origin goes
    // to (1520, 739).
    const float x = corner.edge == ScreenEdge::left ? left : right;
    const float y = corner.edge == ScreenEdge::top ? top : bottom;
    return {static_cast<int>(x), static_cast<int>(y)};
}

void NoteTrayClick(int x, int y) {
    if (x == 0 && y == 0) return;
    lastClick = ScreenPoint{x, y};
    // Counted even when the position repeats.
    ++clicks;
}

unsigned TrayClicks() {
    return clicks;
}

FlyoutCorner CurrentFlyoutCorner(const ScreenLayout& layout) {
    // A click that is no longer on screen counts as none, so the tray icon's place or the primary
    // monitor decides.
    return ChooseFlyoutCorner(layout, lastClick ? ClickOnScreen(layout, *lastClick) : std::nullopt);
}
