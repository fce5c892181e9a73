/*
 * Creates the Vulkan objects the window is drawn with and leaves them in the global vulkanContext.
 * CreateVulkanContext must come first: its steps run in a fixed order, as each later one uses
 * handles stored by those before it. SetUpPresentation then joins a surface to the chosen device,
 * builds the swapchain and adds a render pass that draws over the kept picture. Nothing here
 * reports failure to its caller: a Vulkan error aborts and a missing capability exits.
 */
#include "window/vulkan_context.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "window/font_texture.h"

VulkanContext vulkanContext;
ImGui_ImplVulkanH_Window mainWindowData;
bool swapChainRebuild = false;
uint64_t presentedFrameCount = 0;

namespace {

// A machine that cannot draw to the window at all ends the process as the
// missing presentation support does.
[[noreturn]] void EndForMissingCapability(const char* line) {
    std::fputs(line, stderr);
    std::exit(-1);
}

// No application info is given, which Vulkan treats as a request for version 1.0. The extension
// names come from the caller and are needed only during the call.
void CreateInstance(const char** extensions, uint32_t extensionsCount) {
    VkInstanceCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    info.enabledExtensionCount = extensionsCount;
    info.ppEnabledExtensionNames = extensions;
    CheckVkResult(vkCreateInstance(&info, vulkanContext.allocator, &vulkanContext.instance));
}

void ChooseDevice() {
    uint32_t count = 0;
    CheckVkResult(vkEnumeratePhysicalDevices(vulkanContext.instance, &count, nullptr));
    if (count == 0) EndForMissingCapability("Error no Vulkan physical device\n");
    std::vector<VkPhysicalDevice> devices(count);
    CheckVkResult(vkEnumeratePhysicalDevices(vulkanContext.instance, &count, devices.data()));
    // The second call may return fewer devices than the first counted, and the surplus entries
    // would be null handles. If there are more by then, the result is VK_INCOMPLETE, which
    // CheckVkResult prints and lets pass.
    devices.resize(count);

    // Kept in the same order as devices, so that the index chosen from the types also picks the
    // device.
    std::vector<VkPhysicalDeviceType> types;
    for (VkPhysicalDevice device : devices) {
        VkPhysicalDeviceProperties properties;
        vkGetPhysicalDeviceProperties(device, &properties);
        types.push_back(properties.deviceType);
    }
    vulkanContext.physicalDevice = devices[ChoosePhysicalDevice(types)];
}

void ChooseQueueFamily() {
    uint32_t count = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(vulkanContext.physicalDevice, &count, nullptr);
    std::vector<VkQueueFamilyProperties> families(count);
    vkGetPhysicalDeviceQueueFamilyProperties(vulkanContext.physicalDevice, &count, families.data());
    vulkanContext.queueFamily = FirstGraphicsQueueFamily(families);
    // Only graphics support is settled here; whether this family can present to the surface is
    // asked in SetUpPresentation, once there is a surface.
    if (vulkanContext.queueFamily == noQueueFamily) {
        EndForMissingCapability("Error no graphics queue family on the physical device\n");
    }
}

// Needs the physical device to be chosen already. The null layer name asks for the extensions of
// the driver itself and of implicitly enabled layers.
bool DeviceOffers(const char* extension) {
    uint32_t count = 0;
    CheckVkResult(vkEnumerateDeviceExtensionProperties(vulkanContext.physicalDevice, nullptr,
                                                       &count, nullptr));
    std::vector<VkExtensionProperties> offered(count);
    CheckVkResult(vkEnumerateDeviceExtensionProperties(vulkanContext.physicalDevice, nullptr,
                                                       &count, offered.data()));
    offered.resize(count);
    for (const VkExtensionProperties& properties : offered) {
        if (std::strcmp(properties.extensionName, extension) == 0) return true;
    }
    return false;
}

void CreateDeviceAndQueue() {
    // queueInfo holds a pointer to this, so it has to live until vkCreateDevice returns.
    const float priority = 1.0f;
    VkDeviceQueueCreateInfo queueInfo = {};
    queueInfo.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
    queueInfo.queueFamilyIndex = vulkanContext.queueFamily;
    queueInfo.queueCount = 1;
    queueInfo.pQueuePriorities = &priority;

    // Told what changed, a presentation engine that copies or composites
    // the image can take only that part of it.
    std::vector<const char*> extensions = {VK_KHR_SWAPCHAIN_EXTENSION_NAME};
    // Asked first because enabling an extension the device lacks makes vkCreateDevice fail, which
    // would end the process over an optional feature. The swapchain extension is enabled without
    // asking, so it is a requirement.
    vulkanContext.presentsRegions = DeviceOffers(VK_KHR_INCREMENTAL_PRESENT_EXTENSION_NAME);
    if (vulkanContext.presentsRegions) {
        extensions.push_back(VK_KHR_INCREMENTAL_PRESENT_EXTENSION_NAME);
    }
    VkDeviceCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
    info.queueCreateInfoCount = 1;
    info.pQueueCreateInfos = &queueInfo;
    // The count and pointer are read after the last push_back, which may move the vector's
    // storage.
    info.enabledExtensionCount = static_cast<uint32_t>(extensions.size());
    info.ppEnabledExtensionNames = extensions.data();
    CheckVkResult(vkCreateDevice(vulkanContext.physicalDevice, &info, vulkanContext.allocator,
                                 &vulkanContext.device));
    vkGetDeviceQueue(vulkanContext.device, vulkanContext.queueFamily, 0, &vulkanContext.queue);
}

void CreateDescriptorPool() {
    // What the backend takes: one set of one combined image sampler, the
    // font texture's, which a new atlas rewrites in place. A driver sizes
    // the pool's memory by what it may hold.
    VkDescriptorPoolSize size = {VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1};

    VkDescriptorPoolCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
    // Allows a set to be given back on its own with vkFreeDescriptorSets; without the flag, sets
    // return only when the pool is reset or destroyed.
    info.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
    info.maxSets = 1;
    info.poolSizeCount = 1;
    info.pPoolSizes = &size;
    CheckVkResult(vkCreateDescriptorPool(vulkanContext.device, &info, vulkanContext.allocator,
                                         &vulkanContext.descriptorPool));
}

}  // namespace

// Makes a pass with one colour attachment and one subpass; the caller owns the result. Passes
// meant to share a pipeline should agree in format and in hostReads, which changes the number of
// dependencies, while the layouts and keepsPicture may differ.
VkRenderPass CreateColourRenderPass(VkFormat format, VkImageLayout initial, VkImageLayout final,
                                    bool hostReads, bool keepsPicture) {
    VkAttachmentDescription attachment = {};
    attachment.format = format;
    attachment.samples = VK_SAMPLE_COUNT_1_BIT;
    // Clearing discards the old pixels, so a frame that redraws only some rects needs the loading
    // variant or the rest of the picture is lost.
    attachment.loadOp = keepsPicture ? VK_ATTACHMENT_LOAD_OP_LOAD : VK_ATTACHMENT_LOAD_OP_CLEAR;
    attachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    attachment.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    attachment.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    // With keepsPicture this must be the layout the image is really in, since a transition from
    // VK_IMAGE_LAYOUT_UNDEFINED may discard its contents. A new swapchain's images start out
    // undefined, so they have to go through a clearing pass before one that loads from the present
    // layout.
    attachment.initialLayout = initial;
    attachment.finalLayout = final;
    VkAttachmentReference colour = {};
    colour.attachment = 0;
    colour.layout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    VkSubpassDescription subpass = {};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = 1;
    subpass.pColorAttachments = &colour;
    VkSubpassDependency dependencies[2] = {};
    // Places the transition to the attachment layout after earlier colour output. Without an
    // explicit dependency, the implicit one starts at the top of the pipe, and the transition
    // could run before a semaphore wait at the colour output stage is over.
    dependencies[0].srcSubpass = VK_SUBPASS_EXTERNAL;
    dependencies[0].dstSubpass = 0;
    dependencies[0].srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    dependencies[0].dstStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    dependencies[0].srcAccessMask = 0;
    // Read too, for a pass that loads the picture: the passes must be alike
    // in all but their layouts and load operations to share ImGui's pipeline.
    dependencies[0].dstAccessMask =
        VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
    // What the pass wrote is visible to the host once the frame's fence is.
    dependencies[1].srcSubpass = 0;
    dependencies[1].dstSubpass = VK_SUBPASS_EXTERNAL;
    dependencies[1].srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    dependencies[1].dstStageMask = VK_PIPELINE_STAGE_HOST_BIT;
    dependencies[1].srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
    dependencies[1].dstAccessMask = VK_ACCESS_HOST_READ_BIT;
    VkRenderPassCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO;
    info.attachmentCount = 1;
    info.pAttachments = &attachment;
    info.subpassCount = 1;
    info.pSubpasses = &subpass;
    // The host dependency is filled in either way but counted only on request; an image that is
    // just presented is not read by the host.
    info.dependencyCount = hostReads ? 2 : 1;
    info.pDependencies = dependencies;
    VkRenderPass renderPass = VK_NULL_HANDLE;
    CheckVkResult(
        vkCreateRenderPass(vulkanContext.device, &info, vulkanContext.allocator, &renderPass));
    return renderPass;
}

// Vulkan's errors are negative and abort without any cleanup. Positive codes such as VK_INCOMPLETE
// (5) are printed and execution goes on, so callers must cope with a partial result.
void CheckVkResult(VkResult result) {
    if (result == VK_SUCCESS) return;
    std::fprintf(stderr, "[vulkan] Error: VkResult = %d\n", static_cast<int>(result));
    if (result < 0) std::abort();
}

void CreateVulkanContext(const char** extensions, uint32_t extensionsCount) {
    CreateInstance(extensions, extensionsCount);
    // Both loaders take the instance, so they can run only after CreateInstance.
    LoadVulkanInstanceFunctions(vulkanContext.instance);
    LoadBackendFunctions(vulkanContext.instance);
    ChooseDevice();
    ChooseQueueFamily();
    CreateDeviceAndQueue();
    CreateDescriptorPool();
}

// Requires a finished CreateVulkanContext and a surface made from the same instance. The order
// inside matters too: the format and present mode stored in window are read when the swapchain is
// created.
void SetUpPresentation(ImGui_ImplVulkanH_Window& window, VkSurfaceKHR surface, int width,
                       int height) {
    window.Surface = surface;

    // Only the answer counts; a failed query leaves it false.
    VkBool32 supported = VK_FALSE;
    vkGetPhysicalDeviceSurfaceSupportKHR(vulkanContext.physicalDevice, vulkanContext.queueFamily,
                                         surface, &supported);
    if (supported != VK_TRUE) {
        std::fputs("Error no WSI support on physical device 0\n", stderr);
        std::exit(-1);
    }

    // Plain UNORM formats: ImGui's colours are written as they are.
    const VkFormat formats[] = {VK_FORMAT_B8G8R8A8_UNORM, VK_FORMAT_R8G8B8A8_UNORM,
                                VK_FORMAT_B8G8R8_UNORM, VK_FORMAT_R8G8B8_UNORM};
    // Tries the formats in the order listed; if the surface offers none of them, ImGui falls back
    // to the first one it does offer, so later code must read SurfaceFormat and not assume an
    // entry of this list.
    window.SurfaceFormat = ImGui_ImplVulkanH_SelectSurfaceFormat(
        vulkanContext.physicalDevice, surface, formats, 4, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR);

    // Paced by the display's refresh.
    const VkPresentModeKHR presentModes[] = {VK_PRESENT_MODE_FIFO_KHR};
    // FIFO is the one mode Vulkan requires every surface to support, so no fallback is needed.
    window.PresentMode =
        ImGui_ImplVulkanH_SelectPresentMode(vulkanContext.physicalDevice, surface, presentModes, 1);

    // Builds the swapchain with its views, framebuffers, ImGui's own render pass and the per-frame
    // command buffers. The redraw pass below takes the same format, as it has to work with the
    // same framebuffers and pipeline.
    ImGui_ImplVulkanH_CreateOrResizeWindow(vulkanContext.instance, vulkanContext.physicalDevice,
                                           vulkanContext.device, &window, vulkanContext.queueFamily,
                                           vulkanContext.allocator, width, height, minImageCount);
    // The image comes from the presentation engine with the picture last
    // rendered into it, which the transition keeps.
    vulkanContext.redrawRenderPass =
        CreateColourRenderPass(window.SurfaceFormat.format, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR,
                               VK_IMAGE_LAYOUT_PRESENT_SRC_KHR, false, true);
}
