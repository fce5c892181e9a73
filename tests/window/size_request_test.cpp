/*
 * Checks the two steps that turn a wanted size in framebuffer pixels into a window size.
 * SizeChangeRequested tells whether the wanted size differs from the current framebuffer, and
 * WindowSizeForRequest converts it to whole screen coordinates by the ratio of window to
 * framebuffer. Width and height are handled separately, so an unusable value in one leaves the
 * other in force.
 */
#include "window/size_request.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

struct RequestCase {
    float wantedWidth;
    float wantedHeight;
    bool requested;
};

class SizeChangeRequestedTest : public testing::TestWithParam<RequestCase> {};

TEST_P(SizeChangeRequestedTest, AgainstA600By400Framebuffer) {
    const RequestCase& c = GetParam();
    EXPECT_EQ(SizeChangeRequested(c.wantedWidth, c.wantedHeight, {600, 400}), c.requested);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SizeChangeRequestedTest,
    testing::Values(RequestCase{600.0f, 400.0f, false}, RequestCase{600.0f, 250.7f, true},
                    RequestCase{700.0f, 400.0f, true}, RequestCase{600.0f, 400.5f, true},
                    RequestCase{nan, 400.0f, true}, RequestCase{600.0f, nan, true}));

// framebuffer is in pixels, while window and expected are in screen coordinates.
struct SizeCase {
    const char* name;
    float wantedWidth;
    float wantedHeight;
    WindowSize framebuffer;
    WindowSize window;
    WindowSize expected;
};

class WindowSizeForRequestTest : public testing::TestWithParam<SizeCase> {};

TEST_P(WindowSizeForRequestTest, Converts) {
    const SizeCase& c = GetParam();
    EXPECT_EQ(WindowSizeForRequest(c.wantedWidth, c.wantedHeight, c.framebuffer, c.window),
              c.expected);
}

// In ScaledDisplay the height is 501 * 400 / 800 = 250.5, truncated to 250. BelowOnePixel would
// truncate to 0, so the width stays 600. BeyondInt32 is limited to the largest int32_t, because
// converting a float outside the integer's range is undefined.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowSizeForRequestTest,
    testing::Values(
        // Pixels and screen coordinates agree: the wanted size, truncated.
        SizeCase{"HeightTruncated", 600.0f, 250.7f, {600, 400}, {600, 400}, {600, 250}},
        SizeCase{"JustBelowAWholeNumber", 599.99f, 1000.999f, {600, 400}, {600, 400}, {599, 1000}},
        SizeCase{"Grows", 1200.0f, 900.0f, {600, 400}, {600, 400}, {1200, 900}},
        // Twice as many pixels as coordinates: the request is halved.
        SizeCase{"ScaledDisplay", 1200.0f, 501.0f, {1200, 800}, {600, 400}, {600, 250}},
        // A minimised window has no framebuffer to scale by.
        SizeCase{"NoFramebuffer", 600.0f, 250.0f, {0, 0}, {600, 400}, {600, 250}},
        // No window size can be made of these: that dimension stays.
        SizeCase{"NaN", nan, 250.0f, {600, 400}, {600, 400}, {600, 250}},
        SizeCase{"Infinite", 600.0f, infinity, {600, 400}, {600, 400}, {600, 400}},
        SizeCase{"Zero", 600.0f, 0.0f, {600, 400}, {600, 400}, {600, 400}},
        SizeCase{"BelowOnePixel", 0.5f, 250.0f, {600, 400}, {600, 400}, {600, 250}},
        SizeCase{"Negative", 600.0f, -250.0f, {600, 400}, {600, 400}, {600, 400}},
        SizeCase{"BeyondInt32",
                 1e12f,
                 250.0f,
                 {600, 400},
                 {600, 400},
                 {std::numeric_limits<int32_t>::max(), 250}}),
    [](const testing::TestParamInfo<SizeCase>& info) { return info.param.name; });

}  // namespace
