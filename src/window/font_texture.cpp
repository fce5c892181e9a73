/*
 * Puts ImGui's font atlas into a Vulkan image made here and points the descriptor set that the
 * ImGui backend binds at it. The set is caught by a hook: LoadBackendFunctions gives the backend a
 * loader whose descriptor allocation also notes the handle. CreateFontTexture only records the
 * upload; the caller submits the commands, waits for them, then calls DestroyFontUploadObjects.
 * The handles live in one shared record, so DestroyFontTexture must come before the next
 * CreateFontTexture. While no set has been noted, the backend uploads a texture of its own
 * instead.
 */
#include "window/font_texture.h"

#include <cstdint>
#include <cstring>

#include <imgui.h>
#include <imgui_impl_vulkan.h>

#include "platform/free_memory.h"
#include "window/vulkan_context.h"

namespace {

// The backend allocates a single descriptor set, for its font texture, and
// binds it for every draw: the one of its latest initialisation.
VkDescriptorSet backendSet = VK_NULL_HANDLE;
// Which path the latest CreateFontTexture took; DestroyFontUploadObjects reads it to release the
// backend's upload objects as well.
bool backendUploads = false;

// Stays all null when the backend made the texture. Vulkan's destroy and free calls ignore null
// handles, so the cleanup functions need no test for that case.
struct FontTexture {
    VkImage image = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkImageView view = VK_NULL_HANDLE;
    VkBuffer staging = VK_NULL_HANDLE;
    VkDeviceMemory stagingMemory = VK_NULL_HANDLE;
} font;

// Forwards the call unchanged and notes the resulting set, so the backend sees the ordinary
// result.
VKAPI_ATTR VkResult VKAPI_CALL AllocateAndRememberDescriptorSets(
    VkDevice device, const VkDescriptorSetAllocateInfo* info, VkDescriptorSet* sets) {
    const VkResult result = vkAllocateDescriptorSets(device, info, sets);
    if (result == VK_SUCCESS && info->descriptorSetCount == 1) {
        backendSet = sets[0];
    }
    return result;
}

// Swaps in the hook for one name; other names resolve through the instance as usual.
PFN_vkVoidFunction LoadForBackend(const char* name, void* instance) {
    if (std::strcmp(name, "vkAllocateDescriptorSets") == 0) {
        return reinterpret_cast<PFN_vkVoidFunction>(&AllocateAndRememberDescriptorSets);
    }
    return vkGetInstanceProcAddr(static_cast<VkInstance>(instance), name);
}

// Returns the first type that the resource allows and that has all the wanted flags. With allowed
// 0b110, type 0 is skipped; if type 1 lacks a flag and type 2 has them all, the result is 2.
uint32_t MemoryType(uint32_t allowed, VkMemoryPropertyFlags wanted) {
    VkPhysicalDeviceMemoryProperties properties = {};
    vkGetPhysicalDeviceMemoryProperties(vulkanContext.physicalDevice, &properties);
    for (uint32_t i = 0; i < properties.memoryTypeCount; ++i) {
        if ((allowed & (1u << i)) != 0 &&
            (properties.memoryTypes[i].propertyFlags & wanted) == wanted) {
            return i;
        }
    }
    // Every device has a host-visible type and a device-local one for images.
    CheckVkResult(VK_ERROR_OUT_OF_DEVICE_MEMORY);
    return 0;
}

VkDeviceMemory AllocateFor(const VkMemoryRequirements& needs, VkMemoryPropertyFlags wanted) {
    VkMemoryAllocateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    // The driver's size, which alignment can make larger than the pixel data.
    info.allocationSize = needs.size;
    info.memoryTypeIndex = MemoryType(needs.memoryTypeBits, wanted);
    VkDeviceMemory memory = VK_NULL_HANDLE;
    CheckVkResult(vkAllocateMemory(vulkanContext.device, &info, vulkanContext.allocator, &memory));
    return memory;
}

// One byte per texel, the coverage; four where the atlas holds colour
// pictures (applications' icons), its glyphs white with coverage as alpha.
void CreateImage(uint32_t width, uint32_t height, bool colour) {
    const VkFormat format = colour ? VK_FORMAT_R8G8B8A8_UNORM : VK_FORMAT_R8_UNORM;
    VkImageCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
    info.imageType = VK_IMAGE_TYPE_2D;
    info.format = format;
    info.extent = {width, height, 1};
    info.mipLevels = 1;
    info.arrayLayers = 1;
    info.samples = VK_SAMPLE_COUNT_1_BIT;
    info.tiling = VK_IMAGE_TILING_OPTIMAL;
    info.usage = VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    CheckVkResult(vkCreateImage(vulkanContext.device, &info, vulkanContext.allocator, &font.image));
    VkMemoryRequirements needs = {};
    vkGetImageMemoryRequirements(vulkanContext.device, font.image, &needs);
    font.memory = AllocateFor(needs, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    // A view can only be made of an image that already has its memory.
    CheckVkResult(vkBindImageMemory(vulkanContext.device, font.image, font.memory, 0));

    // Sampled as the backend's texture would be: white, the coverage as alpha.
    VkImageViewCreateInfo view = {};
    view.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
    view.image = font.image;
    view.viewType = VK_IMAGE_VIEW_TYPE_2D;
    view.format = format;
    // In the one-byte format a texel of 128 samples as (1, 1, 1, 0.502). Colour texels already
    // hold their own four channels and keep the default mapping.
    if (!colour) {
        view.components = {VK_COMPONENT_SWIZZLE_ONE, VK_COMPONENT_SWIZZLE_ONE,
                           VK_COMPONENT_SWIZZLE_ONE, VK_COMPONENT_SWIZZLE_R};
    }
    view.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    CheckVkResult(
        vkCreateImageView(vulkanContext.device, &view, vulkanContext.allocator, &font.view));
}

// The backend's set has its sampler built in; only the view is written.
void WriteBackendSet() {
    VkDescriptorImageInfo image = {};
    image.imageView = font.view;
    // The layout that RecordCopy's last barrier leaves the image in, before any draw samples it.
    image.imageLayout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    VkWriteDescriptorSet write = {};
    write.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
    write.dstSet = backendSet;
    write.descriptorCount = 1;
    write.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    write.pImageInfo = &image;
    // This takes effect at once, not when the command buffer runs, so no submitted frame may still
    // be using the set.
    vkUpdateDescriptorSets(vulkanContext.device, 1, &write, 0, nullptr);
}

void Stage(const unsigned char* pixels, VkDeviceSize size) {
    VkBufferCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
    info.size = size;
    info.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    CheckVkResult(
        vkCreateBuffer(vulkanContext.device, &info, vulkanContext.allocator, &font.staging));
    VkMemoryRequirements needs = {};
    vkGetBufferMemoryRequirements(vulkanContext.device, font.staging, &needs);
    font.stagingMemory = AllocateFor(needs, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT);
    CheckVkResult(vkBindBufferMemory(vulkanContext.device, font.staging, font.stagingMemory, 0));

    void* mapped = nullptr;
    CheckVkResult(vkMapMemory(vulkanContext.device, font.stagingMemory, 0, size, 0, &mapped));
    std::memcpy(mapped, pixels, static_cast<size_t>(size));
    // Only host-visible memory was asked for, which need not be coherent, so the copied bytes are
    // flushed for the device to see them.
    VkMappedMemoryRange range = {};
    range.sType = VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE;
    range.memory = font.stagingMemory;
    range.size = VK_WHOLE_SIZE;
    CheckVkResult(vkFlushMappedMemoryRanges(vulkanContext.device, 1, &range));
    vkUnmapMemory(vulkanContext.device, font.stagingMemory);
}

void RecordCopy(VkCommandBuffer commandBuffer, uint32_t width, uint32_t height) {
    VkImageMemoryBarrier barrier = {};
    barrier.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
    barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = font.image;
    barrier.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    barrier.dstAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
    // Undefined lets the driver discard the old contents, which is fine because the copy fills the
    // whole image.
    barrier.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    barrier.newLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
    vkCmdPipelineBarrier(commandBuffer, VK_PIPELINE_STAGE_HOST_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT,
                         0, 0, nullptr, 0, nullptr, 1, &barrier);

    // The row length and image height stay 0, which tells Vulkan that the rows are tightly packed,
    // as ImGui's pixels are.
    VkBufferImageCopy region = {};
    region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.imageExtent = {width, height, 1};
    vkCmdCopyBufferToImage(commandBuffer, font.staging, font.image,
                           VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);

    // Fragment shaders wait here until the copy's writes are finished and visible to them.
    barrier.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
    barrier.dstAccessMask = VK_ACCESS_SHADER_READ_BIT;
    barrier.oldLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
    barrier.newLayout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    vkCmdPipelineBarrier(commandBuffer, VK_PIPELINE_STAGE_TRANSFER_BIT,
                         VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, 0, 0, nullptr, 0, nullptr, 1,
                         &barrier);
}

}  // namespace

// Belongs before the backend's initialisation: a set allocated earlier would go unnoticed, and
// CreateFontTexture would take the backend's path.
void LoadBackendFunctions(VkInstance instance) {
    ImGui_ImplVulkan_LoadFunctions(LoadForBackend, instance);
}

void CreateFontTexture(VkCommandBuffer commandBuffer) {
    backendUploads = backendSet == VK_NULL_HANDLE;
    if (backendUploads) {
        ImGui_ImplVulkan_CreateFontsTexture(commandBuffer);
        return;
    }
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    // The atlas has its colour copy only when pictures were put into it.
    const bool colour = atlas.TexPixelsRGBA32 != nullptr;
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    // GetTexDataAsRGBA32 would create a missing colour copy, at four times the memory, so it is
    // called only when that copy exists.
    if (colour) {
        atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
    } else {
        // Builds the atlas first if that has not been done yet.
        atlas.GetTexDataAsAlpha8(&pixels, &width, &height);
    }
    const auto w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
    CreateImage(w, h, colour);
    WriteBackendSet();
    // Widened before multiplying, so the product is 64-bit. A 512 × 256 atlas takes 131072 bytes
    // as coverage and 524288 in colour.
    Stage(pixels, static_cast<VkDeviceSize>(w) * h * (colour ? 4 : 1));
    RecordCopy(commandBuffer, w, h);
    // The backend ignores it; ImGui only needs it set.
    ImGui::GetIO().Fonts->SetTexID(reinterpret_cast<ImTextureID>(font.image));
}

// Call only once the submitted copy has finished, since the GPU reads the staging buffer until
// then.
void DestroyFontUploadObjects() {
    if (backendUploads) ImGui_ImplVulkan_DestroyFontUploadObjects();
    vkDestroyBuffer(vulkanContext.device, font.staging, vulkanContext.allocator);
    vkFreeMemory(vulkanContext.device, font.stagingMemory, vulkanContext.allocator);
    // Cleared so that a second call, or one after a backend upload, destroys nothing twice.
    font.staging = VK_NULL_HANDLE;
    font.stagingMemory = VK_NULL_HANDLE;
    // The GPU has its copy now; its pixels and the font files would only
    // stay for the run. A rebuild of the atlas loads the files again.
    ImGui::GetIO().Fonts->ClearTexData();
    ImGui::GetIO().Fonts->ClearInputData();
    ReturnFreeMemory();
}

// The GPU must be done with the texture. The staging handles are overwritten below without being
// freed, so DestroyFontUploadObjects has to run first. A texture that the backend made is not
// touched here.
void DestroyFontTexture() {
    vkDestroyImageView(vulkanContext.device, font.view, vulkanContext.allocator);
    vkDestroyImage(vulkanContext.device, font.image, vulkanContext.allocator);
    vkFreeMemory(vulkanContext.device, font.memory, vulkanContext.allocator);
    font = FontTexture{};
}
