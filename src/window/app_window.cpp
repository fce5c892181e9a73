#include "window/app_window.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include <imgui.h>
#include <imgui_internal.h>  // the settings' save timer
#include <imgui_impl_glfw.h>
#include <imgui_impl_vulkan.h>
#define GLFW_INCLUDE_VULKAN
#include <GLFW/glfw3.h>

#include "platform/environment.h"
#include "platform/free_memory.h"
#include "platform/frame_wake.h"
#include "platform/ui_messages.h"
#include "window/font_texture.h"
#include "window/frame_rendering.h"
#include "window/frame_snapshot.h"
#include "window/memory_presentation.h"
#include "window/size_request.h"
#include "window/vulkan_context.h"
#include "window/vulkan_rules.h"
#include "window/window_events.h"

namespace {

// Measured with a moving meter in the program's window: see docs/performance.md.
constexpr const char* softwareRasteriserThreads = "0";

// Asked of the window system: a round trip on X11, so only at start-up.
WindowSize AskFramebufferSize(GLFWwindow* window) {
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
    // The backend keeps vertex buffers for this many frames in flight; a
    // window presented from memory has one image but the backend wants two.
    info.ImageCount = std::max(mainWindowData.ImageCount, minImageCount);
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

    // The texture is as tall as its glyphs need, not the next power of two:
    // a software driver keeps it in the process's memory.
    ImGui::GetIO().Fonts->Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
    CreateFontTexture(frame.CommandBuffer);

    CheckVkResult(vkEndCommandBuffer(frame.CommandBuffer));
    VkSubmitInfo submitInfo = {};
    submitInfo.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    submitInfo.commandBufferCount = 1;
    submitInfo.pCommandBuffers = &frame.CommandBuffer;
    CheckVkResult(vkQueueSubmit(vulkanContext.queue, 1, &submitInfo, VK_NULL_HANDLE));

    CheckVkResult(vkDeviceWaitIdle(vulkanContext.device));
    DestroyFontUploadObjects();
}

// Asks the window system nothing on X11, where GLFW keeps it from Xft.dpi.
float ContentScale(GLFWwindow* window) {
    float x = 1.0f, y = 1.0f;
    glfwGetWindowContentScale(window, &x, &y);
    return y;
}

// The atlas was set up anew: the texture of the old one goes once no frame
// samples it any more.
void ReplaceFontTexture() {
    CheckVkResult(vkDeviceWaitIdle(vulkanContext.device));
    DestroyFontTexture();
    UploadFontTexture();
}

// A rebuild asked for while the window has no area waits for a later pass.
// True when the swapchain (or the image presented from memory) is new, and
// so holds no picture yet.
bool RebuildSwapchainIfAsked(const WindowEvents& events) {
    const WindowSize size = events.FramebufferSize();
    if (size.width <= 0 || size.height <= 0) return false;
    // No presentation engine reports that the image has the old size.
    if (PresentsFromMemory()) {
        if (size == WindowSize{mainWindowData.Width, mainWindowData.Height}) return false;
        ResizeMemoryImage(mainWindowData, size.width, size.height);
        ReturnFreeMemory();
        return true;
    }
    if (!swapChainRebuild) return false;
    ImGui_ImplVulkan_SetMinImageCount(minImageCount);
    ImGui_ImplVulkanH_CreateOrResizeWindow(
        vulkanContext.instance, vulkanContext.physicalDevice, vulkanContext.device, &mainWindowData,
        vulkanContext.queueFamily, vulkanContext.allocator, size.width, size.height, minImageCount);
    mainWindowData.FrameIndex = 0;
    swapChainRebuild = false;
    // The old swapchain's images may have been left in the heap.
    ReturnFreeMemory();
    return true;
}

// The draw callback's wanted size is in framebuffer pixels; GLFW sizes the
// window in screen coordinates, which are the same unit unless the display
// scales.
void ResizeOnRequest(GLFWwindow* window, const DrawData& drawData, const WindowEvents& events) {
    const WindowSize framebuffer = events.FramebufferSize();
    if (!SizeChangeRequested(drawData.width, drawData.height, framebuffer)) return;
    const WindowSize size =
        WindowSizeForRequest(drawData.width, drawData.height, framebuffer, events.Size());
    glfwSetWindowSize(window, size.width, size.height);
}

// A minimised window has no display size on Windows; on X11 it keeps its
// size, and only its iconified state tells: the state the pass began with,
// as the draw callback saw it. A window restored while the callback waited
// gets an empty frame from it, which must not reach the screen.
bool Minimised(bool iconified, const ImDrawData* imguiDrawData) {
    return imguiDrawData->DisplaySize.x <= 0.0f || imguiDrawData->DisplaySize.y <= 0.0f ||
           iconified;
}

// presentedMoves: only vertices moved or changed colour; the frame has the
// same lists, commands and clip rectangles as the one before it.
enum class Pass { minimised, unchanged, presented, presentedMoves, failed };

// What the screen and each swapchain image hold.
struct Screen {
    FrameSnapshot shown;
    SwapchainDamage images;

    // The picture on the screen, and in the images, is lost or unknown.
    void Forget() {
        shown.Forget();
        images.Reset(mainWindowData.ImageCount);
    }
};

// Renders and presents the frame only when it would change what the screen
// shows, and then only the part that changed; the screen keeps the last
// presented frame otherwise.
Pass RenderAndPresentIfChanged(bool iconified, const DrawData& drawData, Screen& screen) {
    ImGui::Render();
    ImDrawData* imguiDrawData = ImGui::GetDrawData();
    if (Minimised(iconified, imguiDrawData)) {
        // Nothing to draw into; what was shown may be gone once it is back.
        screen.Forget();
        return Pass::minimised;
    }

    mainWindowData.ClearValue = PremultipliedClearValue(drawData.clearColor);
    const VkClearColorValue& clear = mainWindowData.ClearValue.color;
    const ImVec4 clearColor(clear.float32[0], clear.float32[1], clear.float32[2], clear.float32[3]);
    const FrameChange change = screen.shown.Compare(*imguiDrawData, clearColor);
    if (!change.visible) return Pass::unchanged;

    // Kept before rendering, which narrows the frame's clip rectangles.
    screen.shown.Keep(*imguiDrawData, clearColor);
    screen.images.Add(change.area);
    PixelRect changed;
    const bool changedPart = RedrawRect(change.area, *imguiDrawData, changed);
    RenderFrame(mainWindowData, imguiDrawData, screen.images);
    if (!swapChainRebuild) PresentFrame(mainWindowData, changedPart ? &changed : nullptr);
    if (swapChainRebuild) {
        screen.Forget();
        return Pass::failed;
    }
    return change.area.IsWhole() ? Pass::presented : Pass::presentedMoves;
}

// The window system asks for the window's picture again (an expose on X11,
// WM_PAINT on Windows): what was on the screen is lost.
bool repaintAsked = false;
// Installed after ImGui's backend; whatever was there before still hears of it.
GLFWwindowrefreshfun previousRefresh = nullptr;

void OnWindowRefresh(GLFWwindow* window) {
    if (previousRefresh != nullptr) previousRefresh(window);
    repaintAsked = true;
}

// What ImGui has been told of the keyboard and the mouse, to see whether the
// last events brought input. Input can change ImGui's state without changing
// the frame it is in (the mouse cursor's shape follows a frame later), so a
// pass with input is followed by another at once.
struct InputState {
    ImVec2 mousePos;
    bool mouseDown[5];
    bool keysDown[512];
    bool modifiers[4];

    static InputState Of(const ImGuiIO& io) {
        InputState state = {};
        state.mousePos = io.MousePos;
        std::copy(std::begin(io.MouseDown), std::end(io.MouseDown), state.mouseDown);
        std::copy(std::begin(io.KeysDown), std::end(io.KeysDown), state.keysDown);
        state.modifiers[0] = io.KeyCtrl;
        state.modifiers[1] = io.KeyShift;
        state.modifiers[2] = io.KeyAlt;
        state.modifiers[3] = io.KeySuper;
        return state;
    }
    bool AnyHeld() const {
        return std::find(std::begin(mouseDown), std::end(mouseDown), true) != std::end(mouseDown) ||
               std::find(std::begin(keysDown), std::end(keysDown), true) != std::end(keysDown);
    }
    bool operator==(const InputState& other) const {
        return mousePos.x == other.mousePos.x && mousePos.y == other.mousePos.y &&
               std::equal(std::begin(mouseDown), std::end(mouseDown), other.mouseDown) &&
               std::equal(std::begin(keysDown), std::end(keysDown), other.keysDown) &&
               std::equal(std::begin(modifiers), std::end(modifiers), other.modifiers);
    }
};

static_assert(sizeof(ImGuiIO::MouseDown) == sizeof(InputState::mouseDown));
static_assert(sizeof(ImGuiIO::KeysDown) == sizeof(InputState::keysDown));

bool InputArrived(const ImGuiIO& io, InputState& last) {
    const InputState now = InputState::Of(io);
    const bool arrived = !(now == last) || io.MouseWheel != 0.0f || io.MouseWheelH != 0.0f ||
                         io.InputQueueCharacters.Size > 0;
    last = now;
    return arrived;
}

// While ImGui measures time itself (a held key repeating, a text cursor
// blinking, a drag), it is given frames at the meters' rate.
constexpr double animationInterval = 1.0 / 30.0;

// A minimised window waits in the draw callback until the next event; this
// only keeps the loop from spinning should the callback not wait.
constexpr double minimisedInterval = 1.0 / 30.0;

double WaitWithNothingMoving(const InputState& input) {
    double wait = IdleFrameWait();
    if (ImGui::IsAnyItemActive() || input.AnyHeld()) wait = std::min(wait, animationInterval);
    // Changed settings are saved when ImGui's timer runs out, which only a
    // frame can see.
    const float saveIn = ImGui::GetCurrentContext()->SettingsDirtyTimer;
    if (saveIn > 0.0f) wait = std::min(wait, static_cast<double>(saveIn));
    return wait;
}

// No more frames than the display shows: the loop must not rely on
// presentation to hold it back, which software drivers do not.
double PresentInterval() {
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    const GLFWvidmode* mode = monitor != nullptr ? glfwGetVideoMode(monitor) : nullptr;
    return 1.0 / (mode != nullptr && mode->refreshRate > 0 ? mode->refreshRate : 60);
}

// Handles the events that come until then, without starting a pass.
void HoldUntil(GLFWwindow* window, double time) {
    for (double now = glfwGetTime(); now < time && !glfwWindowShouldClose(window);
         now = glfwGetTime()) {
        glfwWaitEventsTimeout(time - now);
    }
}

}  // namespace

void OnGlfwError(int error, const char* description) {
    std::fprintf(stderr, "Glfw Error %d: %s\n", error, description);
}

int32_t AppWindow::Run() {
    IMGUI_CHECKVERSION();

    // Mesa's CPU drivers (lavapipe) rasterise with one thread per core unless
    // told otherwise; for a window this small, waking them all on every frame
    // costs more than it saves. Read when the driver loads, so before any
    // Vulkan call; other drivers ignore it.
    SetEnvironmentDefault("LP_NUM_THREADS", softwareRasteriserThreads);

    // GLFW, and the window: hidden, without a client graphics API. The error
    // callback comes first so that initialisation errors are printed too.
    glfwSetErrorCallback(OnGlfwError);
    if (!glfwInit()) return 1;
    glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    // The first size, 600 × 400 at 96 DPI, at the monitor's scale; on Windows
    // the window is resized again when it moves to a monitor of another.
    glfwWindowHint(GLFW_SCALE_TO_MONITOR, GLFW_TRUE);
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

    // Vulkan, and the window's frames: drawn into memory and put on the
    // window a changed rectangle at a time where the device is a CPU, else
    // the window's surface and its swapchain.
    CreateVulkanContext(extensions, extensionsCount);
    const WindowSize framebuffer = AskFramebufferSize(window);
    if (!SetUpMemoryPresentation(mainWindowData, window, framebuffer.width, framebuffer.height)) {
        VkSurfaceKHR surface = VK_NULL_HANDLE;
        CheckVkResult(glfwCreateWindowSurface(vulkanContext.instance, window,
                                              vulkanContext.allocator, &surface));
        SetUpPresentation(mainWindowData, surface, framebuffer.width, framebuffer.height);
    }

    // ImGui and its backends. A window callback installed after them calls
    // the one it replaces, so that ImGui still hears of every event.
    ImGui::CreateContext();
    ImGui::StyleColorsDark();
    ImGui_ImplGlfw_InitForVulkan(window, true);
    InitVulkanBackend();
    // From here on the window's state comes from its events; the GLFW
    // backend's per-frame step, which asks the window system, is not used.
    std::optional<WindowEvents> events(std::in_place, window);

    // The record every callback gets.
    DrawData drawData;
    drawData.window = window;
    const WindowSize initial = events->FramebufferSize();
    drawData.width = static_cast<float>(initial.width);
    drawData.height = static_cast<float>(initial.height);

    // The fonts the init callback adds go into the texture built last.
    if (initCallback) initCallback(drawData);
    glfwShowWindow(window);
    drawData.contentScale = ContentScale(window);
    if (prepareCallback) prepareCallback(drawData);
    UploadFontTexture();

    // A frame is built when something may have changed: an event (input, the
    // window, a wake from the platform layer), a follow-up to a frame that
    // changed or had input, or the end of a wait. It is presented only when
    // it would look different from the screen, and only what changed is
    // drawn again.
    previousRefresh = glfwSetWindowRefreshCallback(window, OnWindowRefresh);
    SetFrameWake(glfwPostEmptyEvent);
    Screen screen;
    screen.Forget();
    InputState input = {};
    const double presentInterval = PresentInterval();
    double lastPresent = -presentInterval;
    double wait = 0.0;  // 0: the next pass at once
    while (!glfwWindowShouldClose(window)) {
        if (wait > 0.0) {
            glfwWaitEventsTimeout(wait);
        } else {
            glfwPollEvents();
        }
        // A window whose size has changed shows a picture of the old size
        // until the next present, which is then not held back.
        const WindowSize shown = {mainWindowData.Width, mainWindowData.Height};
        if (!swapChainRebuild && events->FramebufferSize() == shown) {
            HoldUntil(window, lastPresent + presentInterval);
        }
        DispatchPlatformMessages();
        if (RebuildSwapchainIfAsked(*events)) screen.Forget();
        if (repaintAsked) screen.Forget();
        repaintAsked = false;
        drawData.nextPassWithin = -1.0;
        drawData.contentScale = ContentScale(window);
        if (prepareCallback && prepareCallback(drawData)) {
            ReplaceFontTexture();
            screen.Forget();  // the glyphs have moved in the texture
        }

        events->NewFrame();
        ImGui::NewFrame();
        const bool inputArrived = InputArrived(ImGui::GetIO(), input);
        const WindowSize size = events->FramebufferSize();
        drawData.width = static_cast<float>(size.width);
        drawData.height = static_cast<float>(size.height);
        const bool iconified = events->Iconified();
        if (drawCallback) drawCallback(drawData);

        // Before rendering; the swapchain catches up once it is reported stale.
        ResizeOnRequest(window, drawData, *events);
        switch (RenderAndPresentIfChanged(iconified, drawData, screen)) {
            case Pass::minimised:
                // Restored meanwhile: its picture comes with the next pass.
                wait = events->Iconified() ? minimisedInterval : 0.0;
                break;
            case Pass::presented:
                lastPresent = glfwGetTime();
                wait = 0.0;  // ImGui may settle over a few frames
                break;
            case Pass::presentedMoves:
                // A meter or a value from outside moved; ImGui's layout
                // stood still, so only input settles over more frames.
                lastPresent = glfwGetTime();
                wait = inputArrived ? 0.0 : WaitWithNothingMoving(input);
                break;
            case Pass::failed:
                wait = 0.0;  // a new swapchain, and the frame again
                break;
            case Pass::unchanged:
                wait = inputArrived ? 0.0 : WaitWithNothingMoving(input);
                break;
        }
        if (drawData.nextPassWithin >= 0.0) wait = std::min(wait, drawData.nextPassWithin);
        // Asked during the pass (the draw callback may wait for events): the
        // window shows nothing until the next one.
        if (repaintAsked) wait = 0.0;
    }
    // Other threads stop waking the loop before GLFW goes.
    SetFrameWake(nullptr);

    // Teardown: the callbacks stop first.
    if (cleanupCallback) cleanupCallback(drawData);
    CheckVkResult(vkDeviceWaitIdle(vulkanContext.device));

    // ImGui; the cleanup callback has saved its settings.
    ImGui_ImplVulkan_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    events.reset();
    ImGui::DestroyContext();
    DestroyFontTexture();

    // The frames (the swapchain with the surface), the context's objects,
    // the window.
    if (PresentsFromMemory()) {
        DestroyMemoryPresentation(mainWindowData);
    } else {
        ImGui_ImplVulkanH_DestroyWindow(vulkanContext.instance, vulkanContext.device,
                                        &mainWindowData, vulkanContext.allocator);
        vkDestroyRenderPass(vulkanContext.device, vulkanContext.redrawRenderPass,
                            vulkanContext.allocator);
    }
    vkDestroyDescriptorPool(vulkanContext.device, vulkanContext.descriptorPool,
                            vulkanContext.allocator);
    vkDestroyDevice(vulkanContext.device, vulkanContext.allocator);
    vkDestroyInstance(vulkanContext.instance, vulkanContext.allocator);
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}
