// The font atlas on the GPU at one byte per texel. Dear ImGui's Vulkan
// backend would upload it white with the glyphs in alpha, four bytes per
// texel, which a software driver keeps in the process's memory: some 6 MB
// with the icon range. The backend samples whatever its one descriptor set
// holds, so the host learns that set as the backend allocates it and writes
// its own texture there, swizzled to the same white with alpha. Only while
// the atlas holds colour pictures (applications' icons, which the interface
// puts into its colour copy) is the texture four bytes per texel.
#pragma once

#include <vulkan/vulkan.h>

// Hands the backend the Vulkan functions it calls; before any backend call.
void LoadBackendFunctions(VkInstance instance);

// Builds the atlas and records its upload into commandBuffer. Should the
// backend not have allocated its set as expected, the backend uploads the
// atlas itself.
void CreateFontTexture(VkCommandBuffer commandBuffer);

// Once the upload has completed: the staging buffer, and the atlas's CPU
// copies and font files, which only a rebuild would need, are freed.
void DestroyFontUploadObjects();

// At teardown, once the device is idle.
void DestroyFontTexture();
