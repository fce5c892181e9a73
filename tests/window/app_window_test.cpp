// What the window host does without a screen: its slots, and a GLFW that
// cannot start.
#include "window/app_window.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A slot whose callable records its name when it is destroyed.
std::function<void(DrawData&)> SlotReportingTo(std::vector<std::string>& log, const char* name) {
    std::shared_ptr<int> token(new int, [&log, name](int* p) {
        delete p;
        log.push_back(name);
    });
    return [token](DrawData&) {};
}

TEST(AppWindow, DestroysCleanupThenDrawThenInit) {
    std::vector<std::string> log;
    {
        AppWindow window;
        window.initCallback = SlotReportingTo(log, "init");
        window.drawCallback = SlotReportingTo(log, "draw");
        window.cleanupCallback = SlotReportingTo(log, "cleanup");
        EXPECT_TRUE(log.empty());
    }
    EXPECT_EQ(log, (std::vector<std::string>{"cleanup", "draw", "init"}));
}

#ifndef _WIN32
// Win32 GLFW has no display to take away; tests/windows covers the Windows
// start-up failure (no Vulkan loader).
TEST(AppWindow, WithoutADisplayReturnsOneBeforeAnyCallback) {
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    int calls = 0;
    AppWindow window;
    window.initCallback = [&calls](DrawData&) { calls++; };
    window.drawCallback = [&calls](DrawData&) { calls++; };
    window.cleanupCallback = [&calls](DrawData&) { calls++; };

    testing::internal::CaptureStderr();
    EXPECT_EQ(window.Run(), 1);
    const std::string errors = testing::internal::GetCapturedStderr();

    EXPECT_EQ(calls, 0);
    // The error callback was in place before GLFW's initialisation failed.
    EXPECT_EQ(errors.rfind("Glfw Error 65544: X11: ", 0), 0u) << errors;
}
#endif

}  // namespace
