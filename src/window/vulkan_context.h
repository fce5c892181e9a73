// The process-wide Vulkan objects, the main window's presentation record and
// the one way every Vulkan result is checked.
#pragma once

#include <cstdint>

#include <imgui_impl_vulkan.h>

#include "window/vulkan_functions.h"

#include "window/vulkan_rules.h"

// Filled once by CreateVulkanContext; the window host destroys its objects at
// teardown. Every create and destroy call uses Vulkan's default allocation.
class VulkanContext {
  public:
    VkInstance instance = VK_NULL_HANDLE;
    VkPhysicalDevice physicalDevice = VK_NULL_HANDLE;
    VkDevice device = VK_NULL_HANDLE;
    uint32_t queueFamily = noQueueFamily;
    VkQueue queue = VK_NULL_HANDLE;  // used for every submission and presentation
    VkPipelineCache pipelineCache = VK_NULL_HANDLE;
    VkDescriptorPool descriptorPool = VK_NULL_HANDLE;
    // Like the window's render pass, but it keeps what the image holds, for
    // frames that redraw only part of it.
    VkRenderPass redrawRenderPass = VK_NULL_HANDLE;
    // The device takes the changed part of each presented image
    // (VK_KHR_incremental_present).
    bool presentsRegions = false;
    const VkAllocationCallbacks* allocator = nullptr;
};

extern VulkanContext vulkanContext;

// The swapchain, render pass, frames and semaphores of the one window.
extern ImGui_ImplVulkanH_Window mainWindowData;

// The fewest swapchain images asked for: one is recorded while another shows.
inline constexpr uint32_t minImageCount = 2;

// Set when an acquire or a present finds the swapchain stale; the host
// rebuilds it on a later pass and clears this. User-interface thread only.
extern bool swapChainRebuild;

// Frames presented since the start, however they reach the window.
// User-interface thread only.
extern uint64_t presentedFrameCount;

// Prints "[vulkan] Error: VkResult = %d" on stderr for any result but
// VK_SUCCESS, and aborts on a negative one.
void CheckVkResult(VkResult result);

// Instance (with exactly the given extensions), physical device, graphics
// queue family, device (with the swapchain, and incremental presents where
// offered) and queue, descriptor pool.
void CreateVulkanContext(const char** extensions, uint32_t extensionsCount);

// A render pass over one colour attachment of format that clears its render
// area, like the one ImGui's helpers make for a swapchain and compatible with
// it (only the layouts differ): initial is the layout the image keeps its
// picture in, or VK_IMAGE_LAYOUT_UNDEFINED where the picture goes; hostReads
// makes what the pass writes visible to the host. keepsPicture loads the
// image's picture instead of clearing the render area: a redraw clears only
// its rectangles.
VkRenderPass CreateColourRenderPass(VkFormat format, VkImageLayout initial, VkImageLayout final,
                                    bool hostReads, bool keepsPicture = false);

// Presentation to the window's surface: checks that the queue family can
// present to it (exit status -1 if not), picks the format and present mode,
// and creates the swapchain with its render pass and frames, and the redraw
// render pass for that format.
void SetUpPresentation(ImGui_ImplVulkanH_Window& window, VkSurfaceKHR surface, int width,
                       int height);
