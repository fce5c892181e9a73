// The lines the window host and the Vulkan checks print on stderr.
#include <string>

#include <gtest/gtest.h>

#include "window/app_window.h"
#include "window/vulkan_context.h"

namespace {

// For results that CheckVkResult survives; line is the complete stderr text, compared exactly, so
// an empty string means that nothing may be printed.
struct ResultCase {
    VkResult result;
    const char* line;
};

class CheckVkResultTest : public testing::TestWithParam<ResultCase> {};

// Runs in the test process itself, so reaching the assertion also shows that the call returned.
TEST_P(CheckVkResultTest, PrintsEveryResultButSuccessAndGoesOn) {
    testing::internal::CaptureStderr();
    CheckVkResult(GetParam().result);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(Results, CheckVkResultTest,
                         testing::Values(ResultCase{VK_SUCCESS, ""},
                                         ResultCase{VK_TIMEOUT, "[vulkan] Error: VkResult = 2\n"},
                                         ResultCase{VK_SUBOPTIMAL_KHR,
                                                    "[vulkan] Error: VkResult = 1000001003\n"}));

// Here line is a regular expression searched for in the dying process's stderr, which is why the
// cases escape the brackets and anchor the start with ^.
struct FailureCase {
    VkResult result;
    const char* line;
};

class CheckVkResultDeathTest : public testing::TestWithParam<FailureCase> {};

TEST_P(CheckVkResultDeathTest, AbortsOnAFailure) {
    // EXPECT_DEATH makes the call in a child process, so the abort ends that child and the
    // remaining tests still run.
    EXPECT_DEATH(CheckVkResult(GetParam().result), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(Failures, CheckVkResultDeathTest,
                         testing::Values(FailureCase{VK_ERROR_OUT_OF_HOST_MEMORY,
                                                     "^\\[vulkan\\] Error: VkResult = -1\n"},
                                         FailureCase{
                                             VK_ERROR_OUT_OF_DATE_KHR,
                                             "^\\[vulkan\\] Error: VkResult = -1000001004\n"}));

// Calls the callback directly, so no GLFW initialisation is needed to check its format.
TEST(OnGlfwError, PrintsCodeAndDescription) {
    testing::internal::CaptureStderr();
    OnGlfwError(65544, "X11: Failed to open display");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Glfw Error 65544: X11: Failed to open display\n");
}

}  // namespace
