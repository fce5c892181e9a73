/*
 * Runs the window's Vulkan decisions against tables of worked cases, passing plain values so that
 * no instance, device or surface has to exist. Each group pairs a struct holding inputs and
 * expected results with a parameterised fixture, one test body that makes the call and compares,
 * and an instantiation that supplies the rows. The groups keep no state between rows, so a case
 * can be added or moved without touching the others. Where a function returns an index, the
 * expected value is a position in the list given by the same row.
 */
#include "window/vulkan_rules.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr VkPhysicalDeviceType integrated = VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU;
constexpr VkPhysicalDeviceType discrete = VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU;
constexpr VkPhysicalDeviceType cpu = VK_PHYSICAL_DEVICE_TYPE_CPU;

struct DeviceCase {
    // The order matters here: the chosen value is an index into this list, so reordering a row's
    // types changes its expected answer.
    std::vector<VkPhysicalDeviceType> types;
    uint32_t chosen;
};

class ChoosePhysicalDeviceTest : public testing::TestWithParam<DeviceCase> {};

// The first discrete device wins over whatever stands before it: {cpu, discrete, discrete} gives
// 1, not 2. With no discrete device the answer is 0, even when that entry is a CPU implementation.
TEST_P(ChoosePhysicalDeviceTest, FirstDiscreteElseFirst) {
    EXPECT_EQ(ChoosePhysicalDevice(GetParam().types), GetParam().chosen);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChoosePhysicalDeviceTest,
                         testing::Values(DeviceCase{{integrated, discrete}, 1},
                                         DeviceCase{{integrated, integrated}, 0},
                                         DeviceCase{{cpu}, 0},
                                         DeviceCase{{cpu, discrete, discrete}, 1},
                                         DeviceCase{{discrete, integrated}, 0}));

// Everything but the flags is the same in each family, so the flags alone can decide which one is
// chosen.
VkQueueFamilyProperties Family(VkQueueFlags flags) {
    VkQueueFamilyProperties family = {};
    family.queueFlags = flags;
    family.queueCount = 1;
    return family;
}

struct FamilyCase {
    std::vector<VkQueueFamilyProperties> families;
    uint32_t chosen;
};

class FirstGraphicsQueueFamilyTest : public testing::TestWithParam<FamilyCase> {};

// Further bits beside graphics do not rule a family out, and the first match wins: of transfer,
// compute, graphics, graphics the answer is 2. Compute and transfer together do not stand in for
// graphics; that row and the empty list both give noQueueFamily.
TEST_P(FirstGraphicsQueueFamilyTest, LooksAtTheGraphicsBitOnly) {
    EXPECT_EQ(FirstGraphicsQueueFamily(GetParam().families), GetParam().chosen);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FirstGraphicsQueueFamilyTest,
    testing::Values(FamilyCase{{Family(VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT)}, 0},
                    FamilyCase{{Family(VK_QUEUE_TRANSFER_BIT), Family(VK_QUEUE_COMPUTE_BIT),
                                Family(VK_QUEUE_GRAPHICS_BIT), Family(VK_QUEUE_GRAPHICS_BIT)},
                               2},
                    FamilyCase{{Family(VK_QUEUE_COMPUTE_BIT | VK_QUEUE_TRANSFER_BIT)},
                               noQueueFamily},
                    FamilyCase{{}, noQueueFamily}));

struct ClearCase {
    // Straight colour, with alpha last; the expected array holds the same channels after scaling.
    float color[4];
    float expected[4];
};

class PremultipliedClearValueTest : public testing::TestWithParam<ClearCase> {};

TEST_P(PremultipliedClearValueTest, ScalesColourByAlpha) {
    const VkClearValue value = PremultipliedClearValue(GetParam().color);
    // Alpha takes part in the comparison but must come through unscaled: {1, 0.5, 0, 0.5} becomes
    // {0.5, 0.25, 0, 0.5}, not an alpha of 0.25. An alpha of 0 clears the colour channels too.
    for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(value.color.float32[i], GetParam().expected[i]);
}

INSTANTIATE_TEST_SUITE_P(Cases, PremultipliedClearValueTest,
                         testing::Values(ClearCase{{0, 0, 0, 0}, {0, 0, 0, 0}},
                                         ClearCase{{1, 0.5f, 0.25f, 1}, {1, 0.5f, 0.25f, 1}},
                                         ClearCase{{1, 0.5f, 0, 0.5f}, {0.5f, 0.25f, 0, 0.5f}},
                                         ClearCase{{0.8f, 0.6f, 0.4f, 0}, {0, 0, 0, 0}}));

struct PresentCase {
    VkResult presented;
    uint32_t index;
    uint32_t imageCount;
    uint32_t next;
};

class SemaphoreIndexAfterPresentTest : public testing::TestWithParam<PresentCase> {};

// The index moves round a ring of imageCount entries, so 2 of 3 wraps to 0. An out-of-date or
// suboptimal result leaves it where it was: index 1 stays 1 after VK_SUBOPTIMAL_KHR.
TEST_P(SemaphoreIndexAfterPresentTest, AdvancesUnlessStale) {
    const PresentCase& c = GetParam();
    EXPECT_EQ(SemaphoreIndexAfterPresent(c.presented, c.index, c.imageCount), c.next);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SemaphoreIndexAfterPresentTest,
    testing::Values(PresentCase{VK_SUCCESS, 0, 3, 1}, PresentCase{VK_SUCCESS, 1, 3, 2},
                    PresentCase{VK_SUCCESS, 2, 3, 0}, PresentCase{VK_SUCCESS, 1, 2, 0},
                    // A positive status other than suboptimal is printed and counts as shown.
                    PresentCase{VK_TIMEOUT, 2, 3, 0}, PresentCase{VK_SUBOPTIMAL_KHR, 1, 3, 1},
                    PresentCase{VK_ERROR_OUT_OF_DATE_KHR, 2, 3, 2}));

struct StaleCase {
    VkResult result;
    bool stale;
};

class SwapchainIsStaleTest : public testing::TestWithParam<StaleCase> {};

// Stale is not the same as failed: VK_SUBOPTIMAL_KHR is a success code and still counts, while a
// lost surface or device is an error and does not.
TEST_P(SwapchainIsStaleTest, OnlyOutOfDateAndSuboptimal) {
    EXPECT_EQ(SwapchainIsStale(GetParam().result), GetParam().stale);
}

INSTANTIATE_TEST_SUITE_P(Cases, SwapchainIsStaleTest,
                         testing::Values(StaleCase{VK_ERROR_OUT_OF_DATE_KHR, true},
                                         StaleCase{VK_SUBOPTIMAL_KHR, true},
                                         StaleCase{VK_SUCCESS, false}, StaleCase{VK_TIMEOUT, false},
                                         StaleCase{VK_ERROR_SURFACE_LOST_KHR, false},
                                         StaleCase{VK_ERROR_DEVICE_LOST, false}));

struct ChangedCase {
    // Corners of the redrawn area, with max exclusive: {10, 20} to {30, 25} is 20 wide and 5 high.
    // Signed, since an area may begin left of or above the image.
    VkOffset2D min, max;
    VkExtent2D extent;
    bool named;
    VkOffset2D offset;
    VkExtent2D size;
};

class ChangedRectangleTest : public testing::TestWithParam<ChangedCase> {};

// Both corners are cut to the image before the size is taken. For {-5, -5} to {20, 10} the offset
// becomes {0, 0} and the size {20, 10}, not {25, 15}; {550, 350} to {700, 450} in a 600 by 400
// image leaves {50, 50}.
TEST_P(ChangedRectangleTest, TheRedrawnPixelsWithinTheImage) {
    const ChangedCase& c = GetParam();
    VkRectLayerKHR changed = {};
    ASSERT_EQ(ChangedRectangle(c.min, c.max, c.extent, changed), c.named);
    // An area with no pixels in the image, such as one starting at x 650 of 600 or one of zero
    // width, yields no rectangle, so the row's offset and size are mere fillers.
    if (!c.named) return;
    EXPECT_EQ(changed.offset.x, c.offset.x);
    EXPECT_EQ(changed.offset.y, c.offset.y);
    EXPECT_EQ(changed.extent.width, c.size.width);
    EXPECT_EQ(changed.extent.height, c.size.height);
    EXPECT_EQ(changed.layer, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChangedRectangleTest,
    testing::Values(ChangedCase{{10, 20}, {30, 25}, {600, 400}, true, {10, 20}, {20, 5}},
                    ChangedCase{{0, 0}, {600, 400}, {600, 400}, true, {0, 0}, {600, 400}},
                    // A frame drawn for a larger window than the swapchain's
                    // images, before their rebuild.
                    ChangedCase{{550, 350}, {700, 450}, {600, 400}, true, {550, 350}, {50, 50}},
                    ChangedCase{{-5, -5}, {20, 10}, {600, 400}, true, {0, 0}, {20, 10}},
                    ChangedCase{{650, 10}, {700, 20}, {600, 400}, false, {}, {}},
                    ChangedCase{{5, 5}, {5, 9}, {600, 400}, false, {}, {}}));

}  // namespace
