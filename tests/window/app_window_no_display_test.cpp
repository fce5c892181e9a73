// The window host where GLFW cannot start: an X11 build with no display.
#include "window/app_window.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(AppWindowWithoutDisplay, ReturnsOneBeforeAnyCallback) {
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

}  // namespace
