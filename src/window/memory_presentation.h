// Presentation from an image in the process's memory. A device that renders
// on the CPU presents through the window system by sending the whole image
// on every frame; here the frame is drawn into a linear image the process
// maps, and only the rectangles the frame changed are put on the window.
#pragma once

#include <vector>

#include <imgui_impl_vulkan.h>

#include "window/redraw_area.h"

struct GLFWwindow;

// Sets up the window's frames this way when the device is a CPU, the window
// system takes the image's pixels as they are and the device can render
// into such an image; window then has one frame, whose framebuffer is that
// image, and no swapchain or surface. False (nothing set up) otherwise.
bool SetUpMemoryPresentation(ImGui_ImplVulkanH_Window& window, GLFWwindow* glfwWindow, int width,
                             int height);

// Whether frames are presented this way.
bool PresentsFromMemory();

// A new image of the framebuffer's size, which holds no picture yet.
void ResizeMemoryImage(ImGui_ImplVulkanH_Window& window, int width, int height);

// Waits for the frame submitted into the image, then puts each of changed
// (all of the image when null) on the window.
void PutMemoryImage(ImGui_ImplVulkanH_Window& window, const std::vector<PixelRect>* changed);

void DestroyMemoryPresentation(ImGui_ImplVulkanH_Window& window);
