/*
 * Shows frames without a swapchain on a CPU Vulkan device: ImGui renders into one linear image in
 * host-visible memory, and its pixels go to the window system from there. SetUpMemoryPresentation
 * fills the window structure so that RenderFrame can use Frames[0] as it would a swapchain frame;
 * PutMemoryImage then waits for the rendering and hands over the changed rectangles. memoryImage
 * is both the shared state and the switch for this mode, and PresentsFromMemory() is true while it
 * is set. It has to exist before CreateImage and outlast DestroyImage, which both use it
 * unchecked.
 */
#include "window/memory_presentation.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "platform/window_pixels.h"
#include "window/vulkan_context.h"

namespace {

// What the window system takes (see WindowPixels).
constexpr VkFormat imageFormat = VK_FORMAT_B8G8R8A8_UNORM;

// The way to the window's pixels, and the mapped memory behind Frames[0].Backbuffer. pixels stays
// for as long as this mode does, while the other members are replaced at each resize. picture
// points into the mapping and is invalid once the memory is unmapped.
struct MemoryImage {
    std::unique_ptr<WindowPixels> pixels;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    const uint8_t* picture = nullptr;  // the image's first pixel, mapped
    // Bytes from one row to the next, chosen by the driver: rows 100 pixels wide hold 400 bytes
    // but may lie further apart. Row y starts at picture + y * rowPitch.
    uint32_t rowPitch = 0;
};

// Set up only when frames go this way.
std::unique_ptr<MemoryImage> memoryImage;

bool DeviceIsCpu() {
    VkPhysicalDeviceProperties properties;
    vkGetPhysicalDeviceProperties(vulkanContext.physicalDevice, &properties);
    return properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU;
}

// ImGui's pipeline blends into the attachment.
bool RendersIntoLinearImages() {
    VkFormatProperties properties;
    vkGetPhysicalDeviceFormatProperties(vulkanContext.physicalDevice, imageFormat, &properties);
    const VkFormatFeatureFlags needed =
        VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BIT | VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BLEND_BIT;
    // Compared with needed rather than with zero, so that a format that can be rendered to but not
    // blended is refused.
    return (properties.linearTilingFeatures & needed) == needed;
}

// Memory the host reads without flushes; a CPU device has nothing else.
bool FindHostMemory(uint32_t typeBits, uint32_t& type) {
    VkPhysicalDeviceMemoryProperties properties;
    vkGetPhysicalDeviceMemoryProperties(vulkanContext.physicalDevice, &properties);
    const VkMemoryPropertyFlags needed =
        VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    for (uint32_t i = 0; i < properties.memoryTypeCount; ++i) {
        // Bit i of typeBits admits memory type i: binary 101 allows types 0 and 2. The first
        // admitted type with both properties is taken; type stays untouched when there is none.
        if ((typeBits & (1u << i)) != 0 &&
            (properties.memoryTypes[i].propertyFlags & needed) == needed) {
            type = i;
            return true;
        }
    }
    return false;
}

// Also clears up after a CreateImage that found no memory. Vulkan's destroy functions ignore null
// handles but vkUnmapMemory does not, hence the check. The handles are nulled so that a second
// call does nothing, which a failed setup relies on: CreateImage calls this first, then
// DestroyMemoryPresentation does. The device must have finished with the image.
void DestroyImage(ImGui_ImplVulkanH_Window& window) {
    ImGui_ImplVulkanH_Frame& frame = window.Frames[0];
    const VkDevice device = vulkanContext.device;
    const VkAllocationCallbacks* allocator = vulkanContext.allocator;
    vkDestroyFramebuffer(device, frame.Framebuffer, allocator);
    vkDestroyImageView(device, frame.BackbufferView, allocator);
    vkDestroyImage(device, frame.Backbuffer, allocator);
    if (memoryImage->memory != VK_NULL_HANDLE) {
        vkUnmapMemory(device, memoryImage->memory);
        vkFreeMemory(device, memoryImage->memory, allocator);
    }
    frame.Framebuffer = VK_NULL_HANDLE;
    frame.BackbufferView = VK_NULL_HANDLE;
    frame.Backbuffer = VK_NULL_HANDLE;
    memoryImage->memory = VK_NULL_HANDLE;
    memoryImage->picture = nullptr;
}

// False when the device offers no host-visible memory for it; nothing is
// left behind then.
bool CreateImage(ImGui_ImplVulkanH_Window& window, int width, int height) {
    ImGui_ImplVulkanH_Frame& frame = window.Frames[0];
    const VkDevice device = vulkanContext.device;
    const VkAllocationCallbacks* allocator = vulkanContext.allocator;

    VkImageCreateInfo imageInfo = {};
    imageInfo.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
    imageInfo.imageType = VK_IMAGE_TYPE_2D;
    imageInfo.format = imageFormat;
    imageInfo.extent = {static_cast<uint32_t>(width), static_cast<uint32_t>(height), 1};
    imageInfo.mipLevels = 1;
    imageInfo.arrayLayers = 1;
    imageInfo.samples = VK_SAMPLE_COUNT_1_BIT;
    // Linear tiling puts the pixels in plain rows that the host can read through the mapping; the
    // layout of optimal tiling is opaque.
    imageInfo.tiling = VK_IMAGE_TILING_LINEAR;
    imageInfo.usage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    imageInfo.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    // No transition is recorded here: window.RenderPass accepts an undefined layout and leaves the
    // image in GENERAL, where redrawRenderPass expects it. The first frame into a new image
    // therefore has to be a whole one.
    imageInfo.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    CheckVkResult(vkCreateImage(device, &imageInfo, allocator, &frame.Backbuffer));

    VkMemoryRequirements requirements;
    vkGetImageMemoryRequirements(device, frame.Backbuffer, &requirements);
    uint32_t type = 0;
    if (!FindHostMemory(requirements.memoryTypeBits, type)) {
        DestroyImage(window);
        return false;
    }
    VkMemoryAllocateInfo allocateInfo = {};
    allocateInfo.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    allocateInfo.allocationSize = requirements.size;
    allocateInfo.memoryTypeIndex = type;
    CheckVkResult(vkAllocateMemory(device, &allocateInfo, allocator, &memoryImage->memory));
    CheckVkResult(vkBindImageMemory(device, frame.Backbuffer, memoryImage->memory, 0));
    void* mapped = nullptr;
    // Stays mapped until DestroyImage. The memory is host-coherent, so the host needs no
    // vkInvalidateMappedMemoryRanges before it reads.
    CheckVkResult(vkMapMemory(device, memoryImage->memory, 0, VK_WHOLE_SIZE, 0, &mapped));
    VkImageSubresource subresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0};
    VkSubresourceLayout layout;
    vkGetImageSubresourceLayout(device, frame.Backbuffer, &subresource, &layout);
    // The first pixel need not lie at the start of the memory, so the driver's offset is added.
    memoryImage->picture = static_cast<const uint8_t*>(mapped) + layout.offset;
    memoryImage->rowPitch = static_cast<uint32_t>(layout.rowPitch);

    VkImageViewCreateInfo viewInfo = {};
    viewInfo.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
    viewInfo.image = frame.Backbuffer;
    viewInfo.viewType = VK_IMAGE_VIEW_TYPE_2D;
    viewInfo.format = imageFormat;
    viewInfo.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    CheckVkResult(vkCreateImageView(device, &viewInfo, allocator, &frame.BackbufferView));

    VkFramebufferCreateInfo framebufferInfo = {};
    framebufferInfo.sType = VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO;
    // The render pass must already exist, which is why SetUpMemoryPresentation creates the passes
    // before the image.
    framebufferInfo.renderPass = window.RenderPass;
    framebufferInfo.attachmentCount = 1;
    framebufferInfo.pAttachments = &frame.BackbufferView;
    framebufferInfo.width = static_cast<uint32_t>(width);
    framebufferInfo.height = static_cast<uint32_t>(height);
    framebufferInfo.layers = 1;
    CheckVkResult(vkCreateFramebuffer(device, &framebufferInfo, allocator, &frame.Framebuffer));

    // RecordWholeFrame takes its render area from these and PutMemoryImage its clamping, so they
    // must match the image; they are set only once it is complete.
    window.Width = width;
    window.Height = height;
    return true;
}

// Pool, command buffer and fence do not depend on the image's size, so ResizeMemoryImage leaves
// them in place.
void CreateFrameCommands(ImGui_ImplVulkanH_Frame& frame) {
    const VkDevice device = vulkanContext.device;
    VkCommandPoolCreateInfo poolInfo = {};
    poolInfo.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
    poolInfo.queueFamilyIndex = vulkanContext.queueFamily;
    CheckVkResult(
        vkCreateCommandPool(device, &poolInfo, vulkanContext.allocator, &frame.CommandPool));
    VkCommandBufferAllocateInfo bufferInfo = {};
    bufferInfo.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
    bufferInfo.commandPool = frame.CommandPool;
    bufferInfo.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    bufferInfo.commandBufferCount = 1;
    CheckVkResult(vkAllocateCommandBuffers(device, &bufferInfo, &frame.CommandBuffer));
    // Signalled: the first frame finds nothing to wait for.
    VkFenceCreateInfo fenceInfo = {};
    fenceInfo.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
    fenceInfo.flags = VK_FENCE_CREATE_SIGNALED_BIT;
    CheckVkResult(vkCreateFence(device, &fenceInfo, vulkanContext.allocator, &frame.Fence));
}

// Nothing here waits, so the frame's last submission must have completed.
void DestroyFrameCommands(ImGui_ImplVulkanH_Frame& frame) {
    const VkDevice device = vulkanContext.device;
    vkDestroyFence(device, frame.Fence, vulkanContext.allocator);
    vkFreeCommandBuffers(device, frame.CommandPool, 1, &frame.CommandBuffer);
    vkDestroyCommandPool(device, frame.CommandPool, vulkanContext.allocator);
}

}  // namespace

bool SetUpMemoryPresentation(ImGui_ImplVulkanH_Window& window, GLFWwindow* glfwWindow, int width,
                             int height) {
    // These checks and the opening of the pixels come before window is changed, so a refusal up to
    // there leaves it as it was.
    if (!DeviceIsCpu() || !RendersIntoLinearImages()) return false;
    std::unique_ptr<WindowPixels> pixels = OpenWindowPixels(glfwWindow);
    if (pixels == nullptr) return false;
    // Needed by CreateImage, which stores the memory in it. PresentsFromMemory() is true from here
    // until DestroyMemoryPresentation.
    memoryImage = std::make_unique<MemoryImage>();
    memoryImage->pixels = std::move(pixels);

    window.Swapchain = VK_NULL_HANDLE;
    window.Surface = VK_NULL_HANDLE;
    window.SurfaceFormat = {imageFormat, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR};
    window.ClearEnable = true;
    // The whole picture is drawn from a cleared image; a redraw keeps it.
    window.RenderPass = CreateColourRenderPass(imageFormat, VK_IMAGE_LAYOUT_UNDEFINED,
                                               VK_IMAGE_LAYOUT_GENERAL, true);
    // Starts in GENERAL, the layout in which both passes end, so a redraw can follow either kind
    // of frame. Starting in UNDEFINED would let the driver discard the old picture.
    vulkanContext.redrawRenderPass = CreateColourRenderPass(imageFormat, VK_IMAGE_LAYOUT_GENERAL,
                                                            VK_IMAGE_LAYOUT_GENERAL, true, true);
    window.ImageCount = 1;
    window.FrameIndex = 0;
    window.SemaphoreIndex = 0;
    // The parentheses zero the frame, so its handles are null until they are created.
    window.Frames = new ImGui_ImplVulkanH_Frame[1]();
    window.FrameSemaphores = nullptr;
    CreateFrameCommands(window.Frames[0]);
    if (!CreateImage(window, width, height)) {
        // Takes back the passes, the frame's commands and memoryImage, so that
        // PresentsFromMemory() is false again.
        DestroyMemoryPresentation(window);
        return false;
    }
    return true;
}

bool PresentsFromMemory() {
    return memoryImage != nullptr;
}

void ResizeMemoryImage(ImGui_ImplVulkanH_Window& window, int width, int height) {
    // The last frame may still be rendering into the image that is about to be destroyed.
    CheckVkResult(vkDeviceWaitIdle(vulkanContext.device));
    DestroyImage(window);
    // The memory type was found for the first image; an image of another
    // size has the same requirements but its size.
    if (!CreateImage(window, width, height)) CheckVkResult(VK_ERROR_OUT_OF_DEVICE_MEMORY);
}

void PutMemoryImage(ImGui_ImplVulkanH_Window& window, const std::vector<PixelRect>* changed) {
    ImGui_ImplVulkanH_Frame& frame = window.Frames[0];
    // Without this wait the window could get a half-drawn picture. The fence is left signalled,
    // since RenderFrame waits for it again before resetting it.
    CheckVkResult(vkWaitForFences(vulkanContext.device, 1, &frame.Fence, VK_TRUE, UINT64_MAX));
    // Gives the whole picture's start, pitch and size along with the part to put: (10,20)-(30,25)
    // becomes x 10, y 20, width 20, height 5.
    const auto put = [&window](const PixelRect& rect) {
        memoryImage->pixels->Put(memoryImage->picture, memoryImage->rowPitch,
                                 static_cast<uint32_t>(window.Width),
                                 static_cast<uint32_t>(window.Height), rect.x0, rect.y0,
                                 rect.x1 - rect.x0, rect.y1 - rect.y0);
    };
    // Null puts the whole picture, while an empty list puts nothing; on the swapchain path of
    // PresentFrame an empty list counts as all changed.
    if (changed == nullptr) {
        put({0, 0, window.Width, window.Height});
        return;
    }
    for (const PixelRect& rect : *changed) {
        // Keeps the part inside the image: (-5,0)-(20,10) becomes (0,0)-(20,10). In a window 100
        // wide, x from 110 to 120 becomes 110 to 100, which the check below drops.
        const PixelRect clamped = {std::max(rect.x0, 0), std::max(rect.y0, 0),
                                   std::min(rect.x1, window.Width),
                                   std::min(rect.y1, window.Height)};
        if (clamped.x1 > clamped.x0 && clamped.y1 > clamped.y0) put(clamped);
    }
}

// The device must be idle, as nothing here waits for it. memoryImage goes last because
// DestroyImage still reads its memory handle.
void DestroyMemoryPresentation(ImGui_ImplVulkanH_Window& window) {
    if (window.Frames != nullptr) {
        DestroyImage(window);
        DestroyFrameCommands(window.Frames[0]);
        delete[] window.Frames;
        window.Frames = nullptr;
    }
    vkDestroyRenderPass(vulkanContext.device, window.RenderPass, vulkanContext.allocator);
    window.RenderPass = VK_NULL_HANDLE;
    vkDestroyRenderPass(vulkanContext.device, vulkanContext.redrawRenderPass,
                        vulkanContext.allocator);
    vulkanContext.redrawRenderPass = VK_NULL_HANDLE;
    window.ImageCount = 0;
    memoryImage.reset();
}
