// One frame: acquire a swapchain image, record and submit the interface into
// it, present it. A stale swapchain sets swapChainRebuild instead.
#pragma once

#include <vector>

#include <imgui.h>
#include <imgui_impl_vulkan.h>

#include "window/redraw_area.h"

// Records ImGui's draw data for the next image and submits it: all of it, or
// only what damage says that image lacks of it (the draw data's clip
// rectangles are then narrowed). When the acquire finds the swapchain stale,
// the frame is dropped: nothing is recorded, submitted or to be presented.
void RenderFrame(ImGui_ImplVulkanH_Window& window, ImDrawData* drawData, SwapchainDamage& damage);

// Presents the image that RenderFrame submitted and moves on to the next
// semaphore pair, unless the swapchain turned out stale. changed, when
// given, are the parts of it that differ from the image presented before,
// for a device that takes them; otherwise all of it counts as changed.
void PresentFrame(ImGui_ImplVulkanH_Window& window,
                  const std::vector<PixelRect>* changed = nullptr);
