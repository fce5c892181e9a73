// The window host on a real X server whose process finds no Vulkan driver
// (VK_ICD_FILENAMES names a file that does not exist; the loader reads it as
// the process starts).
#include "window/app_window.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(AppWindowWithoutVulkan, ReturnsOneBeforeAnyCallbackAndWritesNoSettings) {
    int calls = 0;
    AppWindow host;
    host.initCallback = [&calls](DrawData&) { calls++; };
    host.drawCallback = [&calls](DrawData&) { calls++; };
    host.cleanupCallback = [&calls](DrawData&) { calls++; };

    testing::internal::CaptureStdout();
    const int32_t result = host.Run();
    const std::string output = testing::internal::GetCapturedStdout();

    EXPECT_EQ(result, 1);
    EXPECT_EQ(output, "GLFW: Vulkan Not Supported\n");
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(std::filesystem::exists("imgui.ini"));
}

}  // namespace
