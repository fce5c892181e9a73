#include "window/app_window.h"

#include <cstdio>

#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_vulkan.h>
#define GLFW_INCLUDE_VULKAN
#include <GLFW/glfw3.h>

#include "platform/system.h"
#include "window/frame_rendering.h"
#include "window/size_request.h"
#include "window/vulkan_context.h"
#include "window/vulkan_rules.h"

namespace {

WindowSize FramebufferSize(GLFWwindow* window) {
    WindowSize size = {};
    glfwGetFramebufferSize(window, &size.width, &size.height);
    return size;
}

void InitVulkanBackend() {
    ImGui_ImplVulkan_InitInfo info = {};
    info.Instance = vulkanContext.instance;
    info.PhysicalDevice = vulkanContext.physicalDevice;
    info.Device = vulkanContext.device;
    info.QueueFamily = vulkanContext.queueFamily;
    info.Queue = vulkanContext.queue;
    info.PipelineCache = vulkanContext.pipelineCache;
    info.DescriptorPool = vulkanContext.descriptorPool;
    info.Subpass = 0;
    info.MinImageCount = minImageCount;
    info.ImageCount = mainWindowData.ImageCount;
    info.MSAASamples = VK_SAMPLE_COUNT_1_BIT;
    info.Allocator = vulkanContext.allocator;
    info.CheckVkResultFn = CheckVkResult;
    ImGui_ImplVulkan_Init(&info, mainWindowData.RenderPass);
}

// Builds the font atlas, with whatever fonts the init callback added, into a
// texture through one submission of the current frame's command buffer.
void UploadFontTexture() {
    ImGui_ImplVulkanH_Frame& frame = mainWindowData.Frames[mainWindowData.FrameIndex];
    CheckVkResult(vkResetCommandPool(vulkanContext.device, frame.CommandPool, 0));
    VkCommandBufferBeginInfo beginInfo = {};
    beginInfo.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    beginInfo.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    CheckVkResult(vkBeginCommandBuffer(frame.CommandBuffer, &beginInfo));

    ImGui_ImplVulkan_CreateFontsTexture(frame.CommandBuffer);

    CheckVkResult(vkEndCommandBuffer(frame.CommandBuffer));
    VkSubmitInfo submitInfo = {};
    submitInfo.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    submitInfo.commandBufferCount = 1;
    submitInfo.pCommandBuffers = &frame.CommandBuffer;
    CheckVkResult(vkQueueSubmit(vulkanContext.queue, 1, &submitInfo, VK_NULL_HANDLE));

    CheckVkResult(vkDeviceWaitIdle(vulkanContext.device));
    ImGui_ImplVulkan_DestroyFontUploadObjects();
    // The GPU has its copy now; the CPU's (some 10 MB with the icon range)
    // would only stay for the whole run.
    ImGui::GetIO().Fonts->ClearTexData();
}

// A rebuild asked for while the window has no area waits for a later pass.
void RebuildSwapchainIfAsked(GLFWwindow* window) {
    if (!swapChainRebuild) return;
    const WindowSize size = FramebufferSize(window);
    if (size.width <= 0 || size.height <= 0) return;
    ImGui_ImplVulkan_SetMinImageCount(minImageCount);
    ImGui_ImplVulkanH_CreateOrResizeWindow(
        vulkanContext.instance, vulkanContext.physicalDevice, vulkanContext.device, &mainWindowData,
        vulkanContext.queueFamily, vulkanContext.allocator, size.width, size.height, minImageCount);
    mainWindowData.FrameIndex = 0;
    swapChainRebuild = false;
}

// The draw callback's wanted size is in framebuffer pixels; GLFW sizes the
// window in screen coordinates, which are the same unit unless the display
// scales.
void ResizeOnRequest(GLFWwindow* window, const DrawData& drawData, WindowSize framebuffer) {
    if (!SizeChangeRequested(drawData.width, drawData.height, framebuffer)) return;
    WindowSize current = {};
    glfwGetWindowSize(window, &current.width, &current.height);
    const WindowSize size =
        WindowSizeForRequest(drawData.width, drawData.height, framebuffer, current);
    glfwSetWindowSize(window, size.width, size.height);
}

// A minimised window has no display size on Windows; on X11 it keeps its
// size, and only its iconified state tells.
bool Minimised(GLFWwindow* window, const ImDrawData* imguiDrawData) {
    return imguiDrawData->DisplaySize.x <= 0.0f || imguiDrawData->DisplaySize.y <= 0.0f ||
           glfwGetWindowAttrib(window, GLFW_ICONIFIED) == GLFW_TRUE;
}

void RenderAndPresent(GLFWwindow* window, const DrawData& drawData) {
    ImGui::Render();
    ImDrawData* imguiDrawData = ImGui::GetDrawData();
    if (Minimised(window, imguiDrawData)) return;  // nothing to draw into

    mainWindowData.ClearValue = PremultipliedClearValue(drawData.clearColor);
    RenderFrame(mainWindowData, imguiDrawData);
    if (!swapChainRebuild) PresentFrame(mainWindowData);
}

}  // namespace

void OnGlfwError(int error, const char* description) {
    std::fprintf(stderr, "Glfw Error %d: %s\n", error, description);
}

int32_t AppWindow::Run() {
    IMGUI_CHECKVERSION();

    // GLFW, and the window: hidden, without a client graphics API. The error
    // callback comes first so that initialisation errors are printed too.
    glfwSetErrorCallback(OnGlfwError);
    if (!glfwInit()) return 1;
    glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    GLFWwindow* window = glfwCreateWindow(600, 400, "Oviquel", nullptr, nullptr);
    if (window == nullptr) {
        glfwTerminate();
        return 1;
    }

    // GLFW 3.3 reports Vulkan as supported as soon as it finds the loader;
    // only the surface extensions show that a driver can draw to windows.
    // The process is about to end, so the window and GLFW are left as they are.
    uint32_t extensionsCount = 0;
    const char** extensions = nullptr;
    if (glfwVulkanSupported()) extensions = glfwGetRequiredInstanceExtensions(&extensionsCount);
    if (extensions == nullptr) {
        std::printf("GLFW: Vulkan Not Supported\n");
        std::fflush(stdout);
        return 1;
    }

    // Vulkan, the window's surface and its swapchain.
    CreateVulkanContext(extensions, extensionsCount);
    VkSurfaceKHR surface = VK_NULL_HANDLE;
    CheckVkResult(
        glfwCreateWindowSurface(vulkanContext.instance, window, vulkanContext.allocator, &surface));
    const WindowSize framebuffer = FramebufferSize(window);
    SetUpPresentation(mainWindowData, surface, framebuffer.width, framebuffer.height);

    // ImGui and its backends. Window callbacks installed later for
    // the same events replace the GLFW backend's.
    ImGui::CreateContext();
    ImGui::StyleColorsDark();
    ImGui_ImplGlfw_InitForVulkan(window, true);
    InitVulkanBackend();

    // The record every callback gets.
    DrawData drawData;
    drawData.window = window;
    drawData.hwnd = GetNativeWindow(window);
    const WindowSize initial = FramebufferSize(window);
    drawData.width = static_cast<float>(initial.width);
    drawData.height = static_cast<float>(initial.height);

    // The fonts the init callback adds go into the texture built last.
    if (initCallback) initCallback(drawData);
    glfwShowWindow(window);
    UploadFontTexture();

    while (!glfwWindowShouldClose(window)) {
        glfwPollEvents();
        DispatchPlatformMessages();
        RebuildSwapchainIfAsked(window);

        ImGui_ImplGlfw_NewFrame();
        ImGui::NewFrame();
        const WindowSize size = FramebufferSize(window);
        drawData.width = static_cast<float>(size.width);
        drawData.height = static_cast<float>(size.height);
        if (drawCallback) drawCallback(drawData);

        // Before rendering; the swapchain catches up once it is reported stale.
        ResizeOnRequest(window, drawData, size);
        RenderAndPresent(window, drawData);
    }

    // Teardown: the callbacks stop first.
    if (cleanupCallback) cleanupCallback(drawData);
    CheckVkResult(vkDeviceWaitIdle(vulkanContext.device));

    // ImGui; destroying the context writes "imgui.ini".
    ImGui_ImplVulkan_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();

    // The swapchain with the surface, the context's objects, the window.
    ImGui_ImplVulkanH_DestroyWindow(vulkanContext.instance, vulkanContext.device, &mainWindowData,
                                    vulkanContext.allocator);
    vkDestroyDescriptorPool(vulkanContext.device, vulkanContext.descriptorPool,
                            vulkanContext.allocator);
    vkDestroyDevice(vulkanContext.device, vulkanContext.allocator);
    vkDestroyInstance(vulkanContext.instance, vulkanContext.allocator);
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}
