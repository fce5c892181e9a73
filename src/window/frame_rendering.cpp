/*
 * Records one ImGui frame, submits it and puts the finished image on the screen. RenderFrame picks
 * the target image, waits until its command buffer is free and draws either the whole frame or
 * only the rectangles that image lacks; PresentFrame then shows that image, so it may follow only
 * a RenderFrame that submitted. The two share window.FrameIndex and window.SemaphoreIndex, and
 * PresentFrame sets the semaphore index for the next frame. When PresentsFromMemory() holds, both
 * leave out the swapchain and its semaphores, and the frame's fence alone tells when the picture
 * is finished.
 */
#include "window/frame_rendering.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "window/memory_presentation.h"
#include "window/vulkan_context.h"

namespace {

// One render pass over area, which its clear covers: translucent triangles
// blend with what is under them, which must be the clear colour as in a whole
// frame, not the old picture.
void RecordPass(ImGui_ImplVulkanH_Window& window, ImGui_ImplVulkanH_Frame& frame,
                ImDrawData* drawData, VkRenderPass renderPass, const VkRect2D& area) {
    VkRenderPassBeginInfo passInfo = {};
    passInfo.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
    passInfo.renderPass = renderPass;
    passInfo.framebuffer = frame.Framebuffer;
    passInfo.renderArea = area;
    passInfo.clearValueCount = 1;
    passInfo.pClearValues = &window.ClearValue;
    vkCmdBeginRenderPass(frame.CommandBuffer, &passInfo, VK_SUBPASS_CONTENTS_INLINE);
    ImGui_ImplVulkan_RenderDrawData(drawData, frame.CommandBuffer);
    vkCmdEndRenderPass(frame.CommandBuffer);
}

// Draws the frame's commands only where they cross rects; everything outside
// keeps the picture the image holds. One pass over their bounds, which loads
// the picture; each rect is cleared and drawn again within it.
void RecordRedraw(ImGui_ImplVulkanH_Window& window, ImGui_ImplVulkanH_Frame& frame,
                  ImDrawData* drawData, const std::vector<PixelRect>& rects) {
    // With no rects there is no pass, and rects.front() below would be undefined. RenderFrame
    // still submits the empty command buffer, which signals the fence and the semaphore that later
    // steps wait for.
    if (rects.empty()) return;
    PixelRect bounds = rects.front();
    std::vector<VkClearRect> clears;
    for (const PixelRect& rect : rects) {
        // Grows bounds to the union: (10,10)-(20,20) and (50,0)-(60,15) give (10,0)-(60,20). x1
        // and y1 are exclusive, so the extents are plain differences.
        bounds = {std::min(bounds.x0, rect.x0), std::min(bounds.y0, rect.y0),
                  std::max(bounds.x1, rect.x1), std::max(bounds.y1, rect.y1)};
        VkClearRect clear = {};
        clear.rect.offset = {rect.x0, rect.y0};
        clear.rect.extent = {static_cast<uint32_t>(rect.x1 - rect.x0),
                             static_cast<uint32_t>(rect.y1 - rect.y0)};
        clear.layerCount = 1;
        clears.push_back(clear);
    }
    VkRenderPassBeginInfo passInfo = {};
    passInfo.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
    // In memory presentation the framebuffer was created for window.RenderPass; it also serves
    // here because the two passes are compatible, having the same attachment format.
    passInfo.renderPass = vulkanContext.redrawRenderPass;
    passInfo.framebuffer = frame.Framebuffer;
    // Vulkan requires the rectangles of vkCmdClearAttachments to lie inside the render area, which
    // the union of them ensures.
    passInfo.renderArea.offset = {bounds.x0, bounds.y0};
    passInfo.renderArea.extent = {static_cast<uint32_t>(bounds.x1 - bounds.x0),
                                  static_cast<uint32_t>(bounds.y1 - bounds.y0)};
    vkCmdBeginRenderPass(frame.CommandBuffer, &passInfo, VK_SUBPASS_CONTENTS_INLINE);
    // Translucent triangles blend with what is under them, which must be the
    // clear colour as in a whole frame, not the old picture.
    VkClearAttachment attachment = {};
    attachment.aspectMask = VK_IMAGE_ASPECT_COLOR_BIT;
    attachment.colorAttachment = 0;
    attachment.clearValue = window.ClearValue;
    vkCmdClearAttachments(frame.CommandBuffer, 1, &attachment, static_cast<uint32_t>(clears.size()),
                          clears.data());
    // This narrows the clip rectangles in the caller's draw data, so a FrameSnapshot::Keep of it
    // after this point would store the narrowed ones. Unclipped, triangles reaching outside the
    // rects would blend a second time onto the picture kept there.
    ClipDrawData(*drawData, rects);
    ImGui_ImplVulkan_RenderDrawData(drawData, frame.CommandBuffer);
    vkCmdEndRenderPass(frame.CommandBuffer);
}

void RecordWholeFrame(ImGui_ImplVulkanH_Window& window, ImGui_ImplVulkanH_Frame& frame,
                      ImDrawData* drawData) {
    VkRect2D area = {};
    area.extent = {static_cast<uint32_t>(window.Width), static_cast<uint32_t>(window.Height)};
    RecordPass(window, frame, drawData, window.RenderPass, area);
}

}  // namespace

void RenderFrame(ImGui_ImplVulkanH_Window& window, ImDrawData* drawData, SwapchainDamage& damage) {
    // From memory: the one image, which no presentation engine holds.
    const bool fromMemory = PresentsFromMemory();
    // The pair is chosen before the image index is known: the acquire signals
    // the image-acquired semaphore.
    const ImGui_ImplVulkanH_FrameSemaphores* semaphores =
        fromMemory ? nullptr : &window.FrameSemaphores[window.SemaphoreIndex];
    if (fromMemory) {
        // This mode has one frame, and its window.FrameSemaphores is null, so the index is set
        // here without an acquire.
        window.FrameIndex = 0;
    } else {
        const VkResult acquired = vkAcquireNextImageKHR(
            vulkanContext.device, window.Swapchain, UINT64_MAX, semaphores->ImageAcquiredSemaphore,
            VK_NULL_HANDLE, &window.FrameIndex);
        // Returns before the fence is reset: a fence reset without a submit after it would never
        // signal, and the next wait on it would not end. The caller has to look at
        // swapChainRebuild before it calls PresentFrame.
        if (SwapchainIsStale(acquired)) {
            swapChainRebuild = true;
            return;
        }
        CheckVkResult(acquired);
    }

    ImGui_ImplVulkanH_Frame& frame = window.Frames[window.FrameIndex];

    // The GPU may still be reading this frame's command buffer.
    CheckVkResult(vkWaitForFences(vulkanContext.device, 1, &frame.Fence, VK_TRUE, UINT64_MAX));
    // vkQueueSubmit needs an unsignalled fence. There is no early return between here and the
    // submit.
    CheckVkResult(vkResetFences(vulkanContext.device, 1, &frame.Fence));

    // The command buffer is reset through its pool; the pool that CreateFrameCommands makes lacks
    // the flag for resetting single buffers.
    CheckVkResult(vkResetCommandPool(vulkanContext.device, frame.CommandPool, 0));
    VkCommandBufferBeginInfo beginInfo = {};
    beginInfo.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    beginInfo.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    CheckVkResult(vkBeginCommandBuffer(frame.CommandBuffer, &beginInfo));

    std::vector<PixelRect> redraw;
    // Damage is taken per image index because swapchain images can hold pictures of different age.
    // True with an empty list means that nothing needs drawing; false asks for the whole frame.
    if (RedrawRects(damage.Take(window.FrameIndex), *drawData, redraw)) {
        RecordRedraw(window, frame, drawData, redraw);
    } else {
        RecordWholeFrame(window, frame, drawData);
    }
    CheckVkResult(vkEndCommandBuffer(frame.CommandBuffer));

    // Only colour output waits for the acquired image; earlier stages, such as vertex work, may
    // run before it is available.
    const VkPipelineStageFlags waitStage = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    VkSubmitInfo submitInfo = {};
    submitInfo.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    if (semaphores != nullptr) {
        submitInfo.waitSemaphoreCount = 1;
        submitInfo.pWaitSemaphores = &semaphores->ImageAcquiredSemaphore;
        submitInfo.pWaitDstStageMask = &waitStage;
        submitInfo.signalSemaphoreCount = 1;
        submitInfo.pSignalSemaphores = &semaphores->RenderCompleteSemaphore;
    }
    submitInfo.commandBufferCount = 1;
    submitInfo.pCommandBuffers = &frame.CommandBuffer;
    // The fence signals when this work is done; the next RenderFrame on this image waits for it,
    // as does PutMemoryImage.
    CheckVkResult(vkQueueSubmit(vulkanContext.queue, 1, &submitInfo, frame.Fence));
}

void PresentFrame(ImGui_ImplVulkanH_Window& window, const std::vector<PixelRect>* changed) {
    if (PresentsFromMemory()) {
        PutMemoryImage(window, changed);
        ++presentedFrameCount;
        return;
    }
    const VkSemaphore renderComplete =
        window.FrameSemaphores[window.SemaphoreIndex].RenderCompleteSemaphore;
    VkPresentInfoKHR info = {};
    info.sType = VK_STRUCTURE_TYPE_PRESENT_INFO_KHR;
    // These three are declared outside the branches below because info reaches them through
    // pointers, which must still be valid at vkQueuePresentKHR.
    std::vector<VkRectLayerKHR> rectangles;
    VkPresentRegionKHR region = {};
    VkPresentRegionsKHR regions = {};
    const VkExtent2D extent = {static_cast<uint32_t>(window.Width),
                               static_cast<uint32_t>(window.Height)};
    if (vulkanContext.presentsRegions && changed != nullptr) {
        for (const PixelRect& rect : *changed) {
            VkRectLayerKHR rectangle = {};
            if (ChangedRectangle({rect.x0, rect.y0}, {rect.x1, rect.y1}, extent, rectangle)) {
                rectangles.push_back(rectangle);
            }
        }
    }
    // Naming no rectangle says that all of the image changed.
    if (!rectangles.empty()) {
        region.rectangleCount = static_cast<uint32_t>(rectangles.size());
        // Taken only after the last push_back, since growing the vector may move its elements.
        region.pRectangles = rectangles.data();
        regions.sType = VK_STRUCTURE_TYPE_PRESENT_REGIONS_KHR;
        regions.swapchainCount = 1;
        regions.pRegions = &region;
        info.pNext = &regions;
    }
    info.waitSemaphoreCount = 1;
    // Waits for the semaphore that RenderFrame's submit signals, so that no unfinished picture is
    // shown.
    info.pWaitSemaphores = &renderComplete;
    info.swapchainCount = 1;
    info.pSwapchains = &window.Swapchain;
    info.pImageIndices = &window.FrameIndex;
    const VkResult presented = vkQueuePresentKHR(vulkanContext.queue, &info);
    if (SwapchainIsStale(presented)) {
        swapChainRebuild = true;
    } else {
        CheckVkResult(presented);
        ++presentedFrameCount;
    }
    window.SemaphoreIndex =
        SemaphoreIndexAfterPresent(presented, window.SemaphoreIndex, window.ImageCount);
}
