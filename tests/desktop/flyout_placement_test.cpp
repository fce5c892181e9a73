// The docked window's corner from the screen's layout and the click.
#include <gtest/gtest.h>

#include "desktop/flyout_placement.h"

namespace {

ScreenMonitor Monitor(ScreenRect bounds, ScreenRect workArea, bool primary = false) {
    return {bounds, workArea, primary};
}

ScreenLayout Layout(std::vector<ScreenMonitor> monitors, std::vector<ScreenPanel> panels,
                    std::optional<ScreenRect> trayIcon = std::nullopt) {
    ScreenLayout layout;
    layout.monitors = std::move(monitors);
    layout.panels = std::move(panels);
    layout.trayIcon = trayIcon;
    return layout;
}

// One 1920 x 1080 monitor; the Xfce panel's 30 pixels along an edge.
const ScreenRect fullHd = {0, 0, 1920, 1080};
const ScreenPanel bottomPanel = {{0, 1050, 1920, 30}, ScreenEdge::bottom};
const ScreenPanel topPanel = {{0, 0, 1920, 30}, ScreenEdge::top};
const ScreenPanel leftPanel = {{0, 0, 48, 1080}, ScreenEdge::left};
const ScreenPanel rightPanel = {{1872, 0, 48, 1080}, ScreenEdge::right};

struct CornerCase {
    const char* name;
    ScreenLayout layout;
    std::optional<ScreenPoint> click;
    FlyoutCorner corner;
};

class Corner : public testing::TestWithParam<CornerCase> {};

TEST_P(Corner, IsBesideThePanelOnTheClickedMonitor) {
    const CornerCase& c = GetParam();
    EXPECT_EQ(ChooseFlyoutCorner(c.layout, c.click), c.corner);
}

INSTANTIATE_TEST_SUITE_P(
    , Corner,
    testing::Values(CornerCase{"BottomPanel",
                               Layout({Monitor(fullHd, {0, 0, 1920, 1050}, true)}, {bottomPanel}),
                               ScreenPoint{12, 1065},
                               {{0, 0, 1920, 1050}, ScreenEdge::bottom}},
                    CornerCase{"TopPanel",
                               Layout({Monitor(fullHd, {0, 30, 1920, 1050}, true)}, {topPanel}),
                               ScreenPoint{12, 15},
                               {{0, 30, 1920, 1050}, ScreenEdge::top}},
                    CornerCase{"LeftPanel",
                               Layout({Monitor(fullHd, {48, 0, 1872, 1080}, true)}, {leftPanel}),
                               ScreenPoint{20, 1000},
                               {{48, 0, 1872, 1080}, ScreenEdge::left}},
                    CornerCase{"RightPanel",
                               Layout({Monitor(fullHd, {0, 0, 1872, 1080}, true)}, {rightPanel}),
                               ScreenPoint{1900, 1000},
                               {{0, 0, 1872, 1080}, ScreenEdge::right}},
                    // Panels at the top and the bottom: the one clicked.
                    CornerCase{"TwoPanelsTheTopOneClicked",
                               Layout({Monitor(fullHd, {0, 30, 1920, 1020}, true)},
                                      {bottomPanel, topPanel}),
                               ScreenPoint{1800, 10},
                               {{0, 30, 1920, 1020}, ScreenEdge::top}},
                    // The work area as one rectangle for both monitors, as _NET_WORKAREA
                    // gives it: the right monitor's own panel is cut away all the same.
                    CornerCase{"SecondMonitorsPanel",
                               Layout({Monitor(fullHd, {0, 0, 1920, 1080}, true),
                                       Monitor({1920, 0, 1280, 1024}, {1920, 0, 1280, 1024})},
                                      {{{1920, 0, 1280, 28}, ScreenEdge::top}}),
                               ScreenPoint{3000, 10},
                               {{1920, 28, 1280, 996}, ScreenEdge::top}},
                    // A taskbar that hides itself leaves the work area whole; it covers
                    // the edge while the user is at the tray.
                    CornerCase{"AutoHidingTaskbar",
                               Layout({Monitor(fullHd, fullHd, true)},
                                      {{{0, 1038, 1920, 42}, ScreenEdge::bottom}}),
                               ScreenPoint{1800, 1060},
                               {{0, 0, 1920, 1038}, ScreenEdge::bottom}},
                    // No panel known (a Wayland compositor's panels are no X windows):
                    // the monitor's edge nearest the click.
                    CornerCase{"NoPanelClickNearTheTop",
                               Layout({Monitor(fullHd, fullHd, true)}, {}),
                               ScreenPoint{1700, 8},
                               {fullHd, ScreenEdge::top}},
                    CornerCase{"NoPanelClickNearTheLeft",
                               Layout({Monitor(fullHd, fullHd, true)}, {}),
                               ScreenPoint{5, 600},
                               {fullHd, ScreenEdge::left}},
                    // No click (the hotkey or the menu before any click): the primary
                    // monitor, beside its panel.
                    CornerCase{"NoClickPrimaryMonitorsPanel",
                               Layout({Monitor({-1280, 0, 1280, 1024}, {-1280, 0, 1280, 1024}),
                                       Monitor(fullHd, {0, 30, 1920, 1050}, true)},
                                      {topPanel}),
                               std::nullopt,
                               {{0, 30, 1920, 1050}, ScreenEdge::top}},
                    CornerCase{"NoClickNoPanel",
                               Layout({Monitor(fullHd, fullHd, true)}, {}),
                               std::nullopt,
                               {fullHd, ScreenEdge::bottom}},
                    // No click, but the shell says where the icon is.
                    CornerCase{"NoClickTrayIconPlace",
                               Layout({Monitor(fullHd, fullHd, true),
                                       Monitor({1920, 0, 1920, 1080}, {1920, 40, 1920, 1040})},
                                      {{{1920, 0, 1920, 40}, ScreenEdge::top}, bottomPanel},
                                      ScreenRect{3700, 8, 24, 24}),
                               std::nullopt,
                               {{1920, 40, 1920, 1040}, ScreenEdge::top}},
                    // A click off every monitor counts as none.
                    CornerCase{"ClickOffScreen",
                               Layout({Monitor(fullHd, {0, 0, 1920, 1050}, true)}, {bottomPanel}),
                               ScreenPoint{5000, 5000},
                               {{0, 0, 1920, 1050}, ScreenEdge::bottom}},
                    CornerCase{"NoMonitor", Layout({}, {}), ScreenPoint{10, 10}, {}}),
    [](const testing::TestParamInfo<CornerCase>& info) { return info.param.name; });

struct ClickCase {
    const char* name;
    float scale;
    ScreenPoint given;
    std::optional<ScreenPoint> onScreen;
};

class Click : public testing::TestWithParam<ClickCase> {};

// A 3840 x 2160 monitor with its panel at the bottom; some hosts multiply
// their positions by the desktop's scale.
TEST_P(Click, IsReadAsTheHostMeantIt) {
    const ClickCase& c = GetParam();
    ScreenLayout layout;
    layout.monitors = {Monitor({0, 0, 3840, 2160}, {0, 0, 3840, 2100}, true)};
    layout.panels = {{{0, 2100, 3840, 60}, ScreenEdge::bottom}};
    layout.scale = c.scale;
    EXPECT_EQ(ClickOnScreen(layout, c.given), c.onScreen);
}

INSTANTIATE_TEST_SUITE_P(
    , Click,
    testing::Values(ClickCase{"AsGiven", 2.0f, {3700, 2130}, ScreenPoint{3700, 2130}},
                    ClickCase{"MultipliedOffScreen", 2.0f, {7400, 4260}, ScreenPoint{3700, 2130}},
                    // On screen either way: the reading on a panel wins.
                    ClickCase{
                        "MultipliedStillOnScreen", 1.5f, {3000, 3180}, ScreenPoint{2000, 2120}},
                    ClickCase{"UnscaledOffScreen", 1.0f, {7400, 4260}, std::nullopt},
                    ClickCase{"OffScreenEitherWay", 2.0f, {9000, 9000}, std::nullopt}),
    [](const testing::TestParamInfo<ClickCase>& info) { return info.param.name; });

struct PositionCase {
    const char* name;
    FlyoutCorner corner;
    float width, height;
    ScreenPoint position;
};

class Position : public testing::TestWithParam<PositionCase> {};

TEST_P(Position, IsTheCornerOfTheWorkAreaTruncatedTowardZero) {
    const PositionCase& c = GetParam();
    EXPECT_EQ(FlyoutPosition(c.corner, c.width, c.height), c.position);
}

INSTANTIATE_TEST_SUITE_P(
    , Position,
    testing::Values(
        PositionCase{"FullHd", {{0, 0, 1920, 1040}, ScreenEdge::bottom}, 600, 500, {1320, 540}},
        PositionCase{"FractionalHeight",
                     {{0, 0, 1920, 1040}, ScreenEdge::bottom},
                     600,
                     500.25f,
                     {1320, 539}},
        PositionCase{"BottomWithAPanelOnTheLeft",
                     {{64, 0, 1856, 1080}, ScreenEdge::bottom},
                     600,
                     500,
                     {1320, 580}},
        PositionCase{
            "SecondScreen", {{1920, 24, 1280, 1000}, ScreenEdge::bottom}, 600.5f, 400, {2599, 624}},
        PositionCase{"TallerThanTheWorkArea",
                     {{0, 0, 100, 100}, ScreenEdge::bottom},
                     100.5f,
                     100.5f,
                     {0, 0}},
        // Under a top panel: top-right, so that a change of height moves the
        // bottom edge.
        PositionCase{"TopRight", {{0, 30, 1920, 1050}, ScreenEdge::top}, 600, 500, {1320, 30}},
        PositionCase{"LeftBottom", {{48, 0, 1872, 1080}, ScreenEdge::left}, 600, 500, {48, 580}},
        PositionCase{
            "RightBottom", {{0, 0, 1872, 1080}, ScreenEdge::right}, 600, 500, {1272, 580}}),
    [](const testing::TestParamInfo<PositionCase>& info) { return info.param.name; });

// The hotkey and the menu bring the window to the corner of the last click.
TEST(LastClick, IsKeptUntilTheNextAndAPositionlessClickKeepsIt) {
    ScreenLayout layout;
    layout.monitors = {Monitor(fullHd, {0, 30, 1920, 1020}, true)};
    layout.panels = {topPanel, bottomPanel};
    const unsigned before = TrayClicks();
    NoteTrayClick(100, 10);
    EXPECT_EQ(CurrentFlyoutCorner(layout).edge, ScreenEdge::top);
    NoteTrayClick(0, 0);  // a host without a position
    EXPECT_EQ(CurrentFlyoutCorner(layout).edge, ScreenEdge::top);
    NoteTrayClick(100, 1070);
    EXPECT_EQ(CurrentFlyoutCorner(layout).edge, ScreenEdge::bottom);
    EXPECT_EQ(TrayClicks(), before + 2);
}

}  // namespace
