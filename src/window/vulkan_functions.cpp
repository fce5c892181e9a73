#include "window/vulkan_functions.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#define OVIQUEL_DEFINE_VULKAN_FUNCTION(name) PFN_##name name = nullptr;
OVIQUEL_VULKAN_LOADER_FUNCTIONS(OVIQUEL_DEFINE_VULKAN_FUNCTION)
OVIQUEL_VULKAN_INSTANCE_FUNCTIONS(OVIQUEL_DEFINE_VULKAN_FUNCTION)
#undef OVIQUEL_DEFINE_VULKAN_FUNCTION

bool LoadVulkanLoaderFunctions() {
    // GLFW asks the loader it has opened, and looks the name up in it
    // directly where the loader does not answer for itself.
#define OVIQUEL_LOAD(name) \
    name = reinterpret_cast<PFN_##name>(glfwGetInstanceProcAddress(nullptr, #name));
    OVIQUEL_VULKAN_LOADER_FUNCTIONS(OVIQUEL_LOAD)
#undef OVIQUEL_LOAD
    return vkGetInstanceProcAddr != nullptr && vkCreateInstance != nullptr;
}

void LoadVulkanInstanceFunctions(VkInstance instance) {
#define OVIQUEL_LOAD(name) \
    name = reinterpret_cast<PFN_##name>(vkGetInstanceProcAddr(instance, #name));
    OVIQUEL_VULKAN_INSTANCE_FUNCTIONS(OVIQUEL_LOAD)
#undef OVIQUEL_LOAD
}
