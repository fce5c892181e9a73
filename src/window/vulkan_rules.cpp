/*
 * These functions work on values the caller has already fetched: none calls Vulkan or keeps state,
 * so each result depends on the arguments alone. The two device choices return positions in the
 * caller's list, and the semaphore step relies on the staleness test.
 */
#include "window/vulkan_rules.h"

#include <algorithm>

uint32_t ChoosePhysicalDevice(std::span<const VkPhysicalDeviceType> deviceTypes) {
    for (uint32_t i = 0; i < deviceTypes.size(); i++) {
        if (deviceTypes[i] == VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU) return i;
    }
    return 0;
}

uint32_t FirstGraphicsQueueFamily(std::span<const VkQueueFamilyProperties> families) {
    for (uint32_t i = 0; i < families.size(); i++) {
        if (families[i].queueFlags & VK_QUEUE_GRAPHICS_BIT) return i;
    }
    return noQueueFamily;
}

VkClearValue PremultipliedClearValue(const float (&color)[4]) {
    const float alpha = color[3];
    VkClearValue value = {};
    // Colour 0.8 at alpha 0.5 is stored as 0.4.
    value.color.float32[0] = color[0] * alpha;
    value.color.float32[1] = color[1] * alpha;
    value.color.float32[2] = color[2] * alpha;
    value.color.float32[3] = alpha;
    return value;
}

bool SwapchainIsStale(VkResult result) {
    return result == VK_ERROR_OUT_OF_DATE_KHR || result == VK_SUBOPTIMAL_KHR;
}

uint32_t SemaphoreIndexAfterPresent(VkResult presented, uint32_t semaphoreIndex,
                                    uint32_t imageCount) {
    if (SwapchainIsStale(presented)) return semaphoreIndex;
    if (imageCount == 0) return 0;  // no swapchain yet; nothing to wrap around
    // With three images, 0 moves to 1 and 2 wraps to 0.
    return (semaphoreIndex + 1) % imageCount;
}

bool ChangedRectangle(VkOffset2D min, VkOffset2D max, VkExtent2D extent, VkRectLayerKHR& changed) {
    // In 64 bits the signed corners compare correctly with the unsigned extent. From (-5, 0) to
    // (50, 20) on a 40x30 image gives offset (0, 0), extent 40x20.
    const int64_t x0 = std::max<int64_t>(min.x, 0), y0 = std::max<int64_t>(min.y, 0);
    const int64_t x1 = std::min<int64_t>(max.x, extent.width);
    const int64_t y1 = std::min<int64_t>(max.y, extent.height);
    // Returns before changed is written, so the caller's rectangle keeps its old contents.
    if (x1 <= x0 || y1 <= y0) return false;
    changed = {};
    changed.offset = {static_cast<int32_t>(x0), static_cast<int32_t>(y0)};
    changed.extent = {static_cast<uint32_t>(x1 - x0), static_cast<uint32_t>(y1 - y0)};
    changed.layer = 0;
    return true;
}
