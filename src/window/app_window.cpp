#include "window/app_window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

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
#include "window/frame_wait.h"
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
PassOutcome RenderAndPresentIfChanged(bool iconified, const DrawData& drawData, Screen& screen) {
    ImGui::Render();
    ImDrawData* imguiDrawData = ImGui::GetDrawData();
    if (Minimised(iconified, imguiDrawData)) {
        // Nothing to draw into; what was shown may be gone once it is back.
        screen.Forget();
        return PassOutcome::minimised;
    }

    mainWindowData.ClearValue = PremultipliedClearValue(drawData.clearColor);
    const VkClearColorValue& clear = mainWindowData.ClearValue.color;
    const ImVec4 clearColor(clear.float32[0], clear.float32[1], clear.float32[2], clear.float32[3]);
    const FrameChange change = screen.shown.Compare(*imguiDrawData, clearColor);
    if (!change.visible) return PassOutcome::unchanged;

    // Kept before rendering, which narrows the frame's clip rectangles.
    screen.shown.Keep(*imguiDrawData, clearColor);
    screen.images.Add(change.area);
    std::vector<PixelRect> changed;
    const bool changedPart = RedrawRects(change.area, *imguiDrawData, changed);
    RenderFrame(mainWindowData, imguiDrawData, screen.images);
    if (!swapChainRebuild) PresentFrame(mainWindowData, changedPart ? &changed : nullptr);
    if (swapChainRebuild) {
        screen.Forget();
        return PassOutcome::failed;
    }
    return change.area.IsWhole() ? PassOutcome::presented : PassOutcome::presentedMoves;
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

// The same, but only until input comes (a wheel turned or pointer or key
// events).
void HoldUntilInput(GLFWwindow* window, double time) {
    const unsigned inputBefore = WindowEvents::InputEvents();
    for (double now = glfwGetTime(); now < time && !glfwWindowShouldClose(window);
         now = glfwGetTime()) {
        glfwWaitEventsTimeout(time - now);
        const ImGuiIO& io = ImGui::GetIO();
        if (WindowEvents::InputEvents() != inputBefore || io.MouseWheel != 0.0f ||
            io.MouseWheelH != 0.0f) {
            return;
        }
    }
}

// What the host keeps for one run: the window, what its events tell, the
// record every callback gets, what the screen shows and the loop's timing.
struct Host {
    const AppWindow* app = nullptr;
    GLFWwindow* window = nullptr;
    // From the ImGui backends on, the window's state comes from its events;
    // the GLFW backend's per-frame step, which asks the window system, is
    // not used.
    std::optional<WindowEvents> events;
    DrawData drawData;
    Screen screen;
    InputState input = {};
    double presentInterval = 0.0;
    // From the last present to the next pass, as the last pass left it
    // (PresentSpacing).
    double presentSpacing = 0.0;
    double lastPresent = 0.0;
    double wait = 0.0;  // before the next pass; 0: at once; infinite: until an event
    // Vulkan, the window's frames, ImGui's Vulkan backend and the font
    // texture exist. A start in the tray makes them when the window is
    // first shown.
    bool drawing = false;
    // The window system asks for the window's picture again (an expose on
    // X11, WM_PAINT on Windows): what was on the screen is lost.
    bool repaintAsked = false;
    // Installed after ImGui's backend; whatever was there before still
    // hears of it.
    GLFWwindowrefreshfun previousRefresh = nullptr;
};

// One run at a time; GLFW's callbacks find it here.
std::optional<Host> host;

void OnWindowRefresh(GLFWwindow* window) {
    if (host->previousRefresh != nullptr) host->previousRefresh(window);
    host->repaintAsked = true;
}

// --- Creation ---------------------------------------------------------------

// GLFW, and the window: hidden, without a client graphics API. The error
// callback comes first so that initialisation errors are printed too.
bool StartGlfwWithWindow(Host& host) {
    glfwSetErrorCallback(OnGlfwError);
    if (!glfwInit()) return false;
    glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    // The first size, 600 × 400 at 96 DPI, at the monitor's scale; on Windows
    // the window is resized again when it moves to a monitor of another.
    glfwWindowHint(GLFW_SCALE_TO_MONITOR, GLFW_TRUE);
    host.window = glfwCreateWindow(600, 400, "Oviquel", nullptr, nullptr);
    if (host.window == nullptr) {
        glfwTerminate();
        return false;
    }
    return true;
}

// The instance extensions that the window's surface needs; null, with the
// line printed, where no driver can draw to windows. GLFW 3.3 reports Vulkan
// as supported as soon as it finds the loader; only the surface extensions
// show that a driver can draw to windows.
const char** InstanceExtensionsForWindows(uint32_t& count) {
    const char** extensions = nullptr;
    if (glfwVulkanSupported() && LoadVulkanLoaderFunctions()) {
        extensions = glfwGetRequiredInstanceExtensions(&count);
    }
    if (extensions == nullptr) {
        std::printf("GLFW: Vulkan Not Supported\n");
        std::fflush(stdout);
    }
    return extensions;
}

// Vulkan, and the window's frames: drawn into memory and put on the window a
// changed rectangle at a time where the device is a CPU, else the window's
// surface and its swapchain.
void SetUpVulkanPresentation(GLFWwindow* window, const char** extensions,
                             uint32_t extensionsCount) {
    CreateVulkanContext(extensions, extensionsCount);
    const WindowSize framebuffer = AskFramebufferSize(window);
    if (SetUpMemoryPresentation(mainWindowData, window, framebuffer.width, framebuffer.height)) {
        return;
    }
    VkSurfaceKHR surface = VK_NULL_HANDLE;
    CheckVkResult(
        glfwCreateWindowSurface(vulkanContext.instance, window, vulkanContext.allocator, &surface));
    SetUpPresentation(mainWindowData, surface, framebuffer.width, framebuffer.height);
}

// Vulkan with the window's frames; false, with the line printed, where no
// driver can draw to windows.
bool StartVulkan(Host& host) {
    uint32_t extensionsCount = 0;
    const char** extensions = InstanceExtensionsForWindows(extensionsCount);
    if (extensions == nullptr) return false;
    SetUpVulkanPresentation(host.window, extensions, extensionsCount);
    return true;
}

// ImGui and its backends, the Vulkan one once Vulkan is there. A window
// callback installed after them calls the one it replaces, so that ImGui
// still hears of every event.
void StartImGui(Host& host) {
    ImGui::CreateContext();
    ImGui::StyleColorsDark();
    ImGui_ImplGlfw_InitForVulkan(host.window, true);
    if (host.drawing) InitVulkanBackend();
    host.events.emplace(host.window);
}

// The fonts the init callback or the first prepare callback adds go into the
// texture built last.
void UploadFirstFontTexture(const AppWindow& app, Host& host) {
    host.drawData.contentScale = ContentScale(host.window);
    if (app.prepareCallback) app.prepareCallback(host.drawData);
    UploadFontTexture();
}

// The record every callback gets.
void FillDrawData(Host& host) {
    host.drawData.window = host.window;
    const WindowSize initial = host.events->FramebufferSize();
    host.drawData.width = static_cast<float>(initial.width);
    host.drawData.height = static_cast<float>(initial.height);
}

// False, with nothing more to do, when the window or Vulkan cannot start.
bool CreateHost(const AppWindow& app, Host& host) {
    // Mesa's CPU drivers (lavapipe) rasterise with one thread per core unless
    // told otherwise; for a window this small, waking them all on every frame
    // costs more than it saves. Read when the driver loads, so before any
    // Vulkan call; other drivers ignore it.
    SetEnvironmentDefault("LP_NUM_THREADS", softwareRasteriserThreads);

    if (!StartGlfwWithWindow(host)) return false;
    // Without a driver the process is about to end, so the window and GLFW
    // are left as they are. A start in the tray asks nothing of Vulkan yet.
    if (!app.startHidden) {
        if (!StartVulkan(host)) return false;
        host.drawing = true;
    }
    StartImGui(host);
    FillDrawData(host);

    if (app.initCallback) app.initCallback(host.drawData);
    if (app.startHidden) return true;
    glfwShowWindow(host.window);
    UploadFirstFontTexture(app, host);
    return true;
}

// What a start by hand makes before the window shows, for a window started
// hidden; false, with the line printed, where no driver can draw to windows.
bool CreateDrawing(const AppWindow& app, Host& host) {
    if (!StartVulkan(host)) return false;
    InitVulkanBackend();
    host.drawing = true;
    UploadFirstFontTexture(app, host);
    // Whatever the events said of the screen so far, nothing is on it.
    host.screen.Forget();
    return true;
}

// Once the window has been shown the first time by a show that did not ask
// for MakeReadyToDraw first. Without a driver the window goes back into
// hiding, and the next show tries again.
bool CreateDrawingOnceShown(const AppWindow& app, Host& host) {
    if (glfwGetWindowAttrib(host.window, GLFW_VISIBLE) != GLFW_TRUE) return false;
    if (CreateDrawing(app, host)) return true;
    glfwHideWindow(host.window);
    return false;
}

// --- Frame loop -------------------------------------------------------------

// A frame is built when something may have changed: an event (input, the
// window, a wake from the platform layer), a follow-up to a frame that
// changed or had input, or the end of a wait. It is presented only when it
// would look different from the screen, and only what changed is drawn again.
void StartFrameLoop(Host& host) {
    host.previousRefresh = glfwSetWindowRefreshCallback(host.window, OnWindowRefresh);
    SetFrameWake(glfwPostEmptyEvent);
    host.screen.Forget();
    host.input = {};
    host.presentInterval = PresentInterval();
    host.presentSpacing = host.presentInterval;
    host.lastPresent = -host.presentInterval;
    host.wait = 0.0;
}

void WaitForEvents(Host& host) {
    if (std::isinf(host.wait)) {
        glfwWaitEvents();
    } else if (host.wait > 0.0) {
        glfwWaitEventsTimeout(host.wait);
    } else {
        glfwPollEvents();
    }
    // A window whose size has changed shows a picture of the old size until
    // the next present, which is then not held back.
    const WindowSize shown = {mainWindowData.Width, mainWindowData.Height};
    if (host.drawing && !swapChainRebuild && host.events->FramebufferSize() == shown) {
        HoldUntil(host.window, host.lastPresent + host.presentInterval);
        HoldUntilInput(host.window, host.lastPresent + host.presentSpacing);
    }
    DispatchPlatformMessages();
}

// A new swapchain, an expose, or glyphs moved in a new font texture: what the
// screen held is no guide to what must be drawn.
void PrepareForPass(const AppWindow& app, Host& host) {
    if (RebuildSwapchainIfAsked(*host.events)) host.screen.Forget();
    if (host.repaintAsked) host.screen.Forget();
    host.repaintAsked = false;
    host.drawData.nextPassWithin = -1.0;
    host.drawData.contentScale = ContentScale(host.window);
    if (app.prepareCallback && app.prepareCallback(host.drawData)) {
        ReplaceFontTexture();
        host.screen.Forget();
    }
}

// Builds the frame with the draw callback and presents what it changed.
PassFindings DrawPass(const AppWindow& app, Host& host) {
    host.events->NewFrame();
    ImGui::NewFrame();
    PassFindings pass;
    pass.inputArrived = InputArrived(ImGui::GetIO(), host.input);
    const WindowSize size = host.events->FramebufferSize();
    host.drawData.width = static_cast<float>(size.width);
    host.drawData.height = static_cast<float>(size.height);
    const bool iconified = host.events->Iconified();
    if (app.drawCallback) app.drawCallback(host.drawData);

    // Before rendering; the swapchain catches up once it is reported stale.
    ResizeOnRequest(host.window, host.drawData, *host.events);
    pass.outcome = RenderAndPresentIfChanged(iconified, host.drawData, host.screen);
    if (pass.outcome == PassOutcome::presented || pass.outcome == PassOutcome::presentedMoves) {
        host.lastPresent = glfwGetTime();
    }
    return pass;
}

// What the wait after the pass depends on, as the pass leaves it.
void NoteWhatTheWaitNeeds(const Host& host, PassFindings& pass) {
    pass.iconified = host.events->Iconified();
    pass.imguiTimes = ImGui::IsAnyItemActive() || host.input.AnyHeld();
    pass.settingsSaveIn = ImGui::GetCurrentContext()->SettingsDirtyTimer;
    pass.idleWait = IdleFrameWait();
    pass.nextPassWithin = host.drawData.nextPassWithin;
    // Asked during the pass (the draw callback may wait for events).
    pass.repaintAsked = host.repaintAsked;
}

// Nothing can be drawn yet: the idle callback keeps what does not need the
// window going, and the loop waits for the next event or what it asked for.
void IdlePass(const AppWindow& app, Host& host) {
    host.drawData.nextPassWithin = -1.0;
    if (app.idleCallback) app.idleCallback(host.drawData);
    PassFindings pass;
    pass.outcome = PassOutcome::notDrawn;
    pass.nextPassWithin = host.drawData.nextPassWithin;
    host.wait = FrameWait(pass);
}

void RunFrameLoop(const AppWindow& app, Host& host) {
    StartFrameLoop(host);
    while (!glfwWindowShouldClose(host.window)) {
        WaitForEvents(host);
        if (!host.drawing && !CreateDrawingOnceShown(app, host)) {
            IdlePass(app, host);
            continue;
        }
        PrepareForPass(app, host);
        PassFindings pass = DrawPass(app, host);
        NoteWhatTheWaitNeeds(host, pass);
        host.wait = FrameWait(pass);
        host.presentSpacing = PresentSpacing(pass, host.presentInterval);
    }
    // Other threads stop waking the loop before GLFW goes.
    SetFrameWake(nullptr);
}

// --- Teardown ---------------------------------------------------------------

// The frames (the swapchain with the surface), the context's objects.
void DestroyVulkanObjects() {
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
}

// The callbacks stop first, then ImGui (the cleanup callback has saved its
// settings), then Vulkan, the window and GLFW.
void TearDownHost(const AppWindow& app, Host& host) {
    if (app.cleanupCallback) app.cleanupCallback(host.drawData);
    if (host.drawing) CheckVkResult(vkDeviceWaitIdle(vulkanContext.device));

    if (host.drawing) ImGui_ImplVulkan_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    host.events.reset();
    ImGui::DestroyContext();
    if (host.drawing) {
        DestroyFontTexture();
        DestroyVulkanObjects();
    }
    glfwDestroyWindow(host.window);
    glfwTerminate();
}

}  // namespace

void OnGlfwError(int error, const char* description) {
    std::fprintf(stderr, "Glfw Error %d: %s\n", error, description);
}

bool MakeReadyToDraw() {
    if (!host || host->drawing) return true;
    return CreateDrawing(*host->app, *host);
}

int32_t AppWindow::Run() {
    IMGUI_CHECKVERSION();
    host.emplace();
    host->app = this;
    if (!CreateHost(*this, *host)) {
        host.reset();
        return 1;
    }
    RunFrameLoop(*this, *host);
    TearDownHost(*this, *host);
    host.reset();
    return 0;
}
