// The Vulkan functions the window host calls, as pointers filled once the
// drawing stack is made. The program does not link the Vulkan loader: GLFW
// loads it (dlopen on Linux, LoadLibrary on Windows) when it is first asked
// about Vulkan, which the host does only when the window is first to be
// drawn, so a copy started hidden in the tray never maps it. Every file that
// includes the Vulkan headers is built with VK_NO_PROTOTYPES, and these
// pointers take the functions' names.
#pragma once

#include <vulkan/vulkan.h>

// Those the loader itself exports, before there is an instance.
#define OVIQUEL_VULKAN_LOADER_FUNCTIONS(X) \
    X(vkGetInstanceProcAddr)               \
    X(vkCreateInstance)

// Those an instance gives, the device's included.
#define OVIQUEL_VULKAN_INSTANCE_FUNCTIONS(X)    \
    X(vkAcquireNextImageKHR)                    \
    X(vkAllocateCommandBuffers)                 \
    X(vkAllocateDescriptorSets)                 \
    X(vkAllocateMemory)                         \
    X(vkBeginCommandBuffer)                     \
    X(vkBindBufferMemory)                       \
    X(vkBindImageMemory)                        \
    X(vkCmdBeginRenderPass)                     \
    X(vkCmdClearAttachments)                    \
    X(vkCmdCopyBufferToImage)                   \
    X(vkCmdEndRenderPass)                       \
    X(vkCmdPipelineBarrier)                     \
    X(vkCreateBuffer)                           \
    X(vkCreateCommandPool)                      \
    X(vkCreateDescriptorPool)                   \
    X(vkCreateDevice)                           \
    X(vkCreateFence)                            \
    X(vkCreateFramebuffer)                      \
    X(vkCreateImage)                            \
    X(vkCreateImageView)                        \
    X(vkCreateRenderPass)                       \
    X(vkDestroyBuffer)                          \
    X(vkDestroyCommandPool)                     \
    X(vkDestroyDescriptorPool)                  \
    X(vkDestroyDevice)                          \
    X(vkDestroyFence)                           \
    X(vkDestroyFramebuffer)                     \
    X(vkDestroyImage)                           \
    X(vkDestroyImageView)                       \
    X(vkDestroyInstance)                        \
    X(vkDestroyRenderPass)                      \
    X(vkDeviceWaitIdle)                         \
    X(vkEndCommandBuffer)                       \
    X(vkEnumerateDeviceExtensionProperties)     \
    X(vkEnumeratePhysicalDevices)               \
    X(vkFlushMappedMemoryRanges)                \
    X(vkFreeCommandBuffers)                     \
    X(vkFreeMemory)                             \
    X(vkGetBufferMemoryRequirements)            \
    X(vkGetDeviceQueue)                         \
    X(vkGetImageMemoryRequirements)             \
    X(vkGetImageSubresourceLayout)              \
    X(vkGetPhysicalDeviceFormatProperties)      \
    X(vkGetPhysicalDeviceMemoryProperties)      \
    X(vkGetPhysicalDeviceProperties)            \
    X(vkGetPhysicalDeviceQueueFamilyProperties) \
    X(vkGetPhysicalDeviceSurfaceSupportKHR)     \
    X(vkMapMemory)                              \
    X(vkQueuePresentKHR)                        \
    X(vkQueueSubmit)                            \
    X(vkResetCommandPool)                       \
    X(vkResetFences)                            \
    X(vkUnmapMemory)                            \
    X(vkUpdateDescriptorSets)                   \
    X(vkWaitForFences)

#define OVIQUEL_DECLARE_VULKAN_FUNCTION(name) extern PFN_##name name;
OVIQUEL_VULKAN_LOADER_FUNCTIONS(OVIQUEL_DECLARE_VULKAN_FUNCTION)
OVIQUEL_VULKAN_INSTANCE_FUNCTIONS(OVIQUEL_DECLARE_VULKAN_FUNCTION)
#undef OVIQUEL_DECLARE_VULKAN_FUNCTION

// Once GLFW has found the loader (glfwVulkanSupported): false when it lacks
// one of its own functions.
bool LoadVulkanLoaderFunctions();

// Right after the instance is created.
void LoadVulkanInstanceFunctions(VkInstance instance);
