// The screen's layout as Windows reports it, under Wine on the Xvfb screen of
// scripts/test-windows.sh (1920 x 1080, one monitor).
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include "platform/screen_layout.h"

namespace {

TEST(ScreenLayout, OnePrimaryMonitorWithItsWorkAreaInsideIt) {
    ASSERT_EQ(glfwInit(), GLFW_TRUE);
    const ScreenLayout layout = ReadScreenLayout(nullptr);
    glfwTerminate();
    ASSERT_EQ(layout.monitors.size(), 1u);
    const ScreenMonitor& monitor = layout.monitors.front();
    EXPECT_TRUE(monitor.primary);
    EXPECT_EQ(monitor.bounds, (ScreenRect{0, 0, 1920, 1080}));
    const ScreenRect& work = monitor.workArea;
    EXPECT_GT(work.width, 0);
    EXPECT_GT(work.height, 0);
    EXPECT_TRUE(monitor.bounds.Contains(work.x, work.y));
    EXPECT_TRUE(monitor.bounds.Contains(work.x + work.width - 1, work.y + work.height - 1));
    EXPECT_GE(layout.scale, 1.0f);
    // A taskbar, where the shell has one, lies along an edge of the screen.
    for (const ScreenPanel& panel : layout.panels) {
        EXPECT_TRUE(panel.area.width == 1920 || panel.area.height == 1080)
            << panel.area.x << "," << panel.area.y << " " << panel.area.width << "x"
            << panel.area.height;
    }
}

}  // namespace
