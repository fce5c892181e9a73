/*
 * Captures standard output around each call to pin both the returned verdict and the exact text,
 * including the line end. CheckResult is silent for codes that are not failures, while
 * PrintFailureLine prints whatever code it is given.
 */
#include "util/check_result.h"

#include <gtest/gtest.h>

namespace {

struct LineCase {
    int32_t code;
    const char* message;
    bool failed;
    const char* line;
};

class CheckResultTest : public testing::TestWithParam<LineCase> {};

TEST_P(CheckResultTest, PrintsOneFlushedLineForFailuresOnly) {
    const LineCase& c = GetParam();
    testing::internal::CaptureStdout();
    EXPECT_EQ(CheckResult(c.code, c.message), c.failed);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
}

// Only negative codes fail, so 1 passes silently like 0. The code is printed as unsigned hex
// without a prefix: -2147467262 gives 80004002 and -1 gives ffffffff.
INSTANTIATE_TEST_SUITE_P(Codes, CheckResultTest,
                         testing::Values(LineCase{0, "Failed to initialize COM: ", false, ""},
                                         LineCase{1, "Failed to initialize COM: ", false, ""},
                                         LineCase{-2147467262,
                                                  "Failed to set default audio device: ", true,
                                                  "Failed to set default audio device: 80004002\n"},
                                         LineCase{-1, "Failed to set volume level: ", true,
                                                  "Failed to set volume level: ffffffff\n"}));

// The cast makes the code negative, hence a failure, and the code follows the text already
// composed in the stream.
TEST(CheckResult, ComposedFormPrintsTheStreamsWholeText) {
    std::ostringstream message;
    message << "Failed to get device " << 3u << ": ";
    testing::internal::CaptureStdout();
    EXPECT_TRUE(CheckResult(static_cast<int32_t>(0x80070490u), std::move(message)));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to get device 3: 80070490\n");
}

// Positive codes are printed too, also in hex: 1400 is 5 * 256 + 120, so 578.
TEST(CheckResult, StatusConventionAndTwoLinesInARow) {
    testing::internal::CaptureStdout();
    PrintFailureLine("Failed to write autostart key: ", 5);
    PrintFailureLine("Failed to hook tray icon events: ", 1400);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Failed to write autostart key: 5\nFailed to hook tray icon events: 578\n");
}

}  // namespace
