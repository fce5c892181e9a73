// The choices of the Vulkan set-up and of each frame that need no device:
// kept apart so that they can be checked on their own.
#pragma once

#include <cstdint>
#include <span>

#include <vulkan/vulkan.h>

// No queue family chosen yet, or none that can draw.
inline constexpr uint32_t noQueueFamily = 0xFFFFFFFF;

// The first discrete GPU in the system's order; the first device when there is
// none. The list must not be empty.
uint32_t ChoosePhysicalDevice(std::span<const VkPhysicalDeviceType> deviceTypes);

// The first family that can run graphics work, or noQueueFamily.
uint32_t FirstGraphicsQueueFamily(std::span<const VkQueueFamilyProperties> families);

// The render pass clears to the colour premultiplied by its alpha.
VkClearValue PremultipliedClearValue(const float (&color)[4]);

// Out of date or suboptimal: the swapchain no longer fits the window and is
// rebuilt; such a result is no error.
bool SwapchainIsStale(VkResult result);

// The semaphore pair for the next frame: one further, wrapping at the image
// count, after a present that went through; the same pair after a stale one.
uint32_t SemaphoreIndexAfterPresent(VkResult presented, uint32_t semaphoreIndex,
                                    uint32_t imageCount);

// The part of an image that a present names as changed: the pixels from min
// up to max (exclusive) that were redrawn, clamped to the swapchain's extent,
// which they can exceed while the window is being resized. False when nothing
// is left of them; the present then names no rectangle, which says that all
// of the image changed.
bool ChangedRectangle(VkOffset2D min, VkOffset2D max, VkExtent2D extent, VkRectLayerKHR& changed);
